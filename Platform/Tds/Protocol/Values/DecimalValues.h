#pragma once
// decimal and numeric values: a sign byte and an unsigned magnitude of 4, 8,
// 12 or 16 bytes in units of 10^-scale.

#include "Platform/Tds/Protocol/ByteReader.h"
#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/Protocol/Values/ValueName.h"
#include "Platform/Tds/TypeInfo.h"

#include <optional>

namespace Vantrel::Platform::Tds {

__extension__ typedef unsigned __int128 UInt128;

// `length` counts the sign byte (5, 9, 13 or 17). A value with more digits
// than `precision` is a protocol error; one beyond the 96 bits of Decimal a
// ValueOverflowException (its bytes are read).
RowValue ReadDecimal(ByteSource& in, int length, int precision, int scale);
// With the length byte, rounded half away from zero to the type's scale.
void WriteDecimal(ByteWriter& out, const TypeInfo& type, const RowValue& value, const ValueName& what);

// The value as a count of 10^-scale units, rounded half away from zero;
// nullopt when it needs more than `precision` digits.
std::optional<UInt128> ScaledMagnitude(const Decimal& d, int precision, int scale);

}  // namespace Vantrel::Platform::Tds
