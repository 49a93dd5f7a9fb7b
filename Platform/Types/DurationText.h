#pragma once
// Durations as a user reads them in messages, with the unit agreeing in number.

#include <QString>

namespace Vantrel::Platform::DurationText {

// "1 second", "30 seconds", "0.2 seconds", "2.5 seconds": the number in its
// shortest invariant form (up to 15 significant digits), then the unit.
QString Seconds(double seconds);

}  // namespace Vantrel::Platform::DurationText
