#pragma once
// uniqueidentifier values: 16 bytes in SQL Server's order.

#include "Platform/Tds/Protocol/ByteReader.h"
#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/Protocol/Values/ValueName.h"
#include "Platform/Tds/TypeInfo.h"

namespace Vantrel::Platform::Tds {

RowValue ReadGuid(ByteSource& in);
// With the length byte.
void WriteGuid(ByteWriter& out, const TypeInfo& type, const RowValue& value, const ValueName& what);

}  // namespace Vantrel::Platform::Tds
