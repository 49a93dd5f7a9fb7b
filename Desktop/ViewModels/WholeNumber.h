#pragma once
// The whole numbers of number boxes (NumberBox.qml) and of the view models
// behind them: what a box or a caller hands in is an exact decimal, which is
// rounded to a whole number with a half going to the even neighbour (2.5
// gives 2, 3.5 gives 4) and clamped to the 32-bit signed range.

#include "Platform/Types/Decimal.h"

#include <QVariant>

#include <cstdint>
#include <optional>

namespace Vantrel::Desktop::ViewModels::WholeNumber {

// `value` rounded to a whole number, a half to the even neighbour.
Platform::Decimal RoundHalfEven(const Platform::Decimal& value);

// None for none; else RoundHalfEven(value) clamped to -2147483648..2147483647.
std::optional<int32_t> Whole(const std::optional<Platform::Decimal>& value);

// A number a view writes: none for null, undefined and blank text; a number
// as it is (a double as its nearest decimal of 15 significant digits); a
// text in the invariant form ("-12.5"). Text that is no number raises
// Platform::FormatException.
std::optional<Platform::Decimal> FromVariant(const QVariant& value);

// A whole number for a view: null for none.
QVariant ToVariant(const std::optional<int32_t>& value);

}  // namespace Vantrel::Desktop::ViewModels::WholeNumber
