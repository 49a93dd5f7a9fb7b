#pragma once
// Case mapping "with invariant rules": the simple one-to-one mapping of each
// code point (never the full mapping; ß stays ß), and ordinal comparison
// ignoring case built on it.

#include <QString>
#include <QStringView>

namespace Vantrel::Fernlot::InvariantCase {

namespace Detail {
template <typename Map>
QString MapCodePoints(QStringView text, Map map) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t mapped = map(QChar::surrogateToUcs4(c, text[i + 1]));
            result.append(QChar::highSurrogate(mapped));
            result.append(QChar::lowSurrogate(mapped));
            ++i;
        } else {
            result.append(QChar(char16_t(map(char32_t(c.unicode())))));
        }
    }
    return result;
}
}  // namespace Detail

inline QString ToLower(QStringView text) {
    return Detail::MapCodePoints(text, [](char32_t c) { return QChar::toLower(c); });
}

inline QString ToUpper(QStringView text) {
    return Detail::MapCodePoints(text, [](char32_t c) { return QChar::toUpper(c); });
}

// Ordinal comparison ignoring case: both sides upper-cased per code point.
inline bool EqualsIgnoreCase(QStringView a, QStringView b) {
    return a.size() == b.size() && ToUpper(a) == ToUpper(b);
}

}  // namespace Vantrel::Fernlot::InvariantCase
