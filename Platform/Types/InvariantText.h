#pragma once
// Case mapping "with invariant rules": the simple one-to-one mapping of each
// code point (never the full mapping; ß stays ß), and ordinal comparison
// ignoring case built on it: both sides upper-cased per code point, then
// compared unit by unit.

#include <QChar>
#include <QString>
#include <QStringView>

#include <algorithm>

namespace Vantrel::Platform::InvariantText {

// Maps each code point of `text` with `map` and hands the mapped UTF-16 units
// to `sink` one by one, without building a string: a surrogate pair is mapped
// as one code point, any other unit (a lone surrogate too) on its own.
template <typename Map, typename Sink>
void ForEachMapped(QStringView text, Map map, Sink sink) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t mapped = map(QChar::surrogateToUcs4(c, text[i + 1]));
            sink(QChar::highSurrogate(mapped));
            sink(QChar::lowSurrogate(mapped));
            ++i;
        } else {
            sink(char16_t(map(char32_t(c.unicode()))));
        }
    }
}

namespace Detail {
template <typename Map>
QString MapCodePoints(QStringView text, Map map) {
    QString result;
    result.reserve(text.size());
    ForEachMapped(text, map, [&result](char16_t unit) { result.append(QChar(unit)); });
    return result;
}
}  // namespace Detail

// The simple upper- and lower-case mappings of one code point (ASCII inline).
inline char32_t UpperOf(char32_t c) {
    if (c < 0x80)
        return c >= U'a' && c <= U'z' ? c - (U'a' - U'A') : c;
    return QChar::toUpper(c);
}
inline char32_t LowerOf(char32_t c) {
    if (c < 0x80)
        return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
    return QChar::toLower(c);
}

inline QString ToLower(QStringView text) { return Detail::MapCodePoints(text, LowerOf); }

inline QString ToUpper(QStringView text) { return Detail::MapCodePoints(text, UpperOf); }

// Ordinal comparison ignoring case: <0, 0 or >0.
inline int CompareIgnoreCase(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (QChar::isSurrogate(x) || QChar::isSurrogate(y)) {
            // Letters outside the basic plane map as whole code points.
            const qsizetype from = i > 0 && a[i - 1].isHighSurrogate() ? i - 1 : i;  // same unit in both
            const QString ua = ToUpper(a.mid(from));
            const QString ub = ToUpper(b.mid(from));
            const int c = QStringView(ua).compare(QStringView(ub), Qt::CaseSensitive);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        const char16_t ux = QChar::toUpper(x);
        const char16_t uy = QChar::toUpper(y);
        if (ux != uy)
            return ux < uy ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

inline bool EqualsIgnoreCase(QStringView a, QStringView b) { return a.size() == b.size() && ToUpper(a) == ToUpper(b); }

// Orders names ordinal ignoring case (for std::map and sorting); transparent.
struct IgnoreCaseLess {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return CompareIgnoreCase(a, b) < 0; }
};

}  // namespace Vantrel::Platform::InvariantText
