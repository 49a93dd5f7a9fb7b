#pragma once
// datetime, smalldatetime, date, time, datetime2 and datetimeoffset values.
// Each value read is checked against the ranges of its type.

#include "Platform/Tds/Protocol/ByteReader.h"
#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/Protocol/Values/ValueName.h"
#include "Platform/Tds/TypeInfo.h"

namespace Vantrel::Platform::Tds {

// datetime (8 bytes: days from 1900-01-01, 1/300 seconds) or smalldatetime
// (4 bytes: days, minutes).
RowValue ReadLegacyDateTime(ByteSource& in, int length);
// date: 3 bytes of days from 0001-01-01.
RowValue ReadDate(ByteSource& in);
// time(scale), datetime2(scale), datetimeoffset(scale); the lengths follow from the scale.
RowValue ReadTime(ByteSource& in, int scale);
RowValue ReadDateTime2(ByteSource& in, int scale);
RowValue ReadDateTimeOffset(ByteSource& in, int scale);

// Each with its length byte, rounded to the type's precision.
void WriteLegacyDateTime(ByteWriter& out, const TypeInfo& type, const RowValue& value, const ValueName& what);
void WriteDate(ByteWriter& out, const TypeInfo& type, const RowValue& value, const ValueName& what);
void WriteTime(ByteWriter& out, const TypeInfo& type, const RowValue& value, const ValueName& what);
void WriteDateTime2(ByteWriter& out, const TypeInfo& type, const RowValue& value, const ValueName& what);
void WriteDateTimeOffset(ByteWriter& out, const TypeInfo& type, const RowValue& value, const ValueName& what);

}  // namespace Vantrel::Platform::Tds
