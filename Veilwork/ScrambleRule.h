#pragma once
// The rules a column can be scrambled with.

#include <QString>

namespace Vantrel::Veilwork {

// By-row rules change each row on its own and read the table's rows in key
// order; by-set rules are one update of the whole column.
enum class ScrambleRule {
    Keep = 0,       // left unchanged
    Fake = 1,       // a fake value from a generator (by row)
    Shuffle = 2,    // values of a batch permuted among its rows (by row)
    Mask = 3,       // letters and digits replaced, the last few kept (by row)
    Null = 4,       // set to NULL (by set)
    Fixed = 5,      // set to one given value (by set)
    Noise = 6,      // numbers moved up or down by a percentage (by row)
    DateShift = 7,  // dates moved by whole days (by row)
};

// The enumeration member's name ("Keep", "DateShift"); the number for others.
QString ToString(ScrambleRule rule);

// The word a rule is shown by: "Keep", "Fake", "Shuffle", "Mask", "Null",
// "Fixed", "Noise", and "Date shift" for DateShift and any other value.
QString DisplayWord(ScrambleRule rule);

}  // namespace Vantrel::Veilwork
