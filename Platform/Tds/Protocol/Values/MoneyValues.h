#pragma once
// money and smallmoney values: whole ten-thousandths.

#include "Platform/Tds/Protocol/ByteReader.h"
#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/Protocol/Values/ValueName.h"
#include "Platform/Tds/TypeInfo.h"

namespace Vantrel::Platform::Tds {

// smallmoney of 4 bytes, money of 8 (high half first).
RowValue ReadMoney(ByteSource& in, int length);
// With the length byte; rounded half away from zero to four places.
void WriteMoney(ByteWriter& out, const TypeInfo& type, const RowValue& value, const ValueName& what);

}  // namespace Vantrel::Platform::Tds
