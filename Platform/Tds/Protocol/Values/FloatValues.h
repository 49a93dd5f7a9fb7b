#pragma once
// real and float values.

#include "Platform/Tds/Protocol/ByteReader.h"
#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/Protocol/Values/ValueName.h"
#include "Platform/Tds/TypeInfo.h"

namespace Vantrel::Platform::Tds {

// A real of 4 bytes or a float of 8.
RowValue ReadFloat(ByteSource& in, int length);
// With the length byte. NaN and infinity are refused before (see WriteValue).
void WriteFloat(ByteWriter& out, const TypeInfo& type, const RowValue& value, const ValueName& what);

}  // namespace Vantrel::Platform::Tds
