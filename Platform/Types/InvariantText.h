#pragma once
// Case mapping "with invariant rules": the simple one-to-one mapping of each
// code point (never the full mapping; ß stays ß), and ordinal comparison
// ignoring case built on it: both sides upper-cased per code point, then
// compared unit by unit.

#include <QChar>
#include <QString>
#include <QStringView>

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

QString ToLower(QStringView text);
QString ToUpper(QStringView text);

// Ordinal comparison ignoring case: <0, 0 or >0.
int CompareIgnoreCase(QStringView a, QStringView b);

bool EqualsIgnoreCase(QStringView a, QStringView b);

// Orders names ordinal ignoring case (for std::map and sorting); transparent.
struct IgnoreCaseLess {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return CompareIgnoreCase(a, b) < 0; }
};

}  // namespace Vantrel::Platform::InvariantText
