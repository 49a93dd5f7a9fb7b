#include "Desktop/Settings/JsonText.h"

namespace Vantrel::Desktop::Settings::JsonText {
namespace {

bool IsHtmlSensitive(char16_t c) {
    return c == u'"' || c == u'&' || c == u'\'' || c == u'+' || c == u'<' || c == u'>' || c == u'`';
}

void AppendUnicodeEscape(QByteArray& out, char16_t unit) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += "\\u";
    out += hex[(unit >> 12) & 0xF];
    out += hex[(unit >> 8) & 0xF];
    out += hex[(unit >> 4) & 0xF];
    out += hex[unit & 0xF];
}

}  // namespace

QByteArray Quote(const QString& text) {
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            AppendUnicodeEscape(out, c);
            AppendUnicodeEscape(out, text[++i].unicode());
            continue;
        }
        if (QChar::isSurrogate(c))
            c = 0xFFFD;
        switch (c) {
        case u'\\': out += "\\\\"; continue;
        case u'\n': out += "\\n"; continue;
        case u'\r': out += "\\r"; continue;
        case u'\t': out += "\\t"; continue;
        case u'\b': out += "\\b"; continue;
        case u'\f': out += "\\f"; continue;
        default: break;
        }
        if (c < 0x20 || c > 0x7E || IsHtmlSensitive(c))
            AppendUnicodeEscape(out, c);
        else
            out += static_cast<char>(c);
    }
    out += '"';
    return out;
}

}  // namespace Vantrel::Desktop::Settings::JsonText
