#pragma once
// Case mapping "with invariant rules": the simple one-to-one mapping of each
// code point (never the full mapping; ß stays ß), and ordinal comparison
// ignoring case built on it: both sides upper-cased per code point, then
// compared unit by unit.

#include <QString>
#include <QStringView>

namespace Vantrel::Platform::InvariantText {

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
