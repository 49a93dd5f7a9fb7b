#include "Core/Json/JsonText.h"

namespace Vantrel::Core::Json::JsonText {
namespace {

bool IsHtmlSensitive(char16_t c) {
    return c == u'"' || c == u'&' || c == u'\'' || c == u'+' || c == u'<' || c == u'>' || c == u'`';
}

// The short escape JSON has for `c` (the quotation mark aside), or nullptr.
const char* ShortEscape(char16_t c) {
    switch (c) {
    case u'\\': return "\\\\";
    case u'\n': return "\\n";
    case u'\r': return "\\r";
    case u'\t': return "\\t";
    case u'\b': return "\\b";
    case u'\f': return "\\f";
    default: return nullptr;
    }
}

void AppendUnicodeEscape(QByteArray& out, char16_t unit, const char* hex) {
    out += "\\u";
    out += hex[(unit >> 12) & 0xF];
    out += hex[(unit >> 8) & 0xF];
    out += hex[(unit >> 4) & 0xF];
    out += hex[unit & 0xF];
}

constexpr char Upper[] = "0123456789ABCDEF";
constexpr char Lower[] = "0123456789abcdef";

}  // namespace

QByteArray Quote(const QString& text) {
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            AppendUnicodeEscape(out, c, Upper);
            AppendUnicodeEscape(out, text[++i].unicode(), Upper);
            continue;
        }
        if (QChar::isSurrogate(c))
            c = 0xFFFD;
        if (const char* escape = ShortEscape(c))
            out += escape;
        else if (c < 0x20 || c > 0x7E || IsHtmlSensitive(c))
            AppendUnicodeEscape(out, c, Upper);
        else
            out += static_cast<char>(c);
    }
    out += '"';
    return out;
}

QByteArray QuoteRelaxed(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"')
            out += "\\\"";
        else if (const char* escape = ShortEscape(byte))
            out += escape;
        else if (byte < 0x20)
            AppendUnicodeEscape(out, byte, Lower);
        else
            out += c;
    }
    out += '"';
    return out;
}

}  // namespace Vantrel::Core::Json::JsonText
