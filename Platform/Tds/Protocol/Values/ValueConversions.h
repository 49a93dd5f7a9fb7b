#pragma once
// What the value writers share: the numeric readings of a RowValue and the
// failure for a value its column cannot take.

#include "Platform/Tds/Protocol/Values/ValueName.h"
#include "Platform/Tds/TypeInfo.h"
#include "Platform/Types/RowValue.h"

#include <QString>

#include <optional>

namespace Vantrel::Platform::Tds {

// A whole number held by a bool, an integer or a decimal without fraction.
std::optional<int64_t> AsInteger(const RowValue& v);
// Integers, decimals and floating numbers as a decimal (a double to 15, a float to 7 significant digits).
std::optional<Decimal> AsDecimal(const RowValue& v);
std::optional<double> AsDouble(const RowValue& v);

// TdsException: "The value for <what> <problem>."
[[noreturn]] void ThrowValue(const ValueName& what, const QString& problem);
// The value is of a kind a column of this type cannot take.
[[noreturn]] void ThrowWrongKind(const ValueName& what, const RowValue& v, const TypeInfo& type);

}  // namespace Vantrel::Platform::Tds
