#pragma once
// tinyint, smallint, int, bigint and bit values.

#include "Platform/Tds/Protocol/ByteReader.h"
#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/Protocol/Values/ValueName.h"
#include "Platform/Tds/TypeInfo.h"

namespace Vantrel::Platform::Tds {

// An integer of 1 (tinyint, unsigned), 2, 4 or 8 bytes.
RowValue ReadInteger(ByteSource& in, int length);
RowValue ReadBit(ByteSource& in);

// With the length byte; the value must fit the type's length.
void WriteInteger(ByteWriter& out, const TypeInfo& type, const RowValue& value, const ValueName& what);
void WriteBit(ByteWriter& out, const TypeInfo& type, const RowValue& value, const ValueName& what);

}  // namespace Vantrel::Platform::Tds
