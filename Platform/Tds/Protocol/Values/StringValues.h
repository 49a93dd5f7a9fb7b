#pragma once
// Character and binary values: char, varchar, nchar, nvarchar, binary,
// varbinary, xml and UDT values (up to 8000 bytes, or (max) values in
// partially length-prefixed chunks), and text, ntext and image values.
// Every length read is held to the column's and the protocol's limits, and
// buffers grow with the bytes that arrive.

#include "Platform/Tds/Protocol/ByteReader.h"
#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/Protocol/TextCodec.h"
#include "Platform/Tds/Protocol/Values/ValueName.h"
#include "Platform/Tds/TypeInfo.h"

namespace Vantrel::Platform::Tds {

// Whether a char(n), nchar(n) or binary(n) value must fill its column. The
// server pads every value of a NOT NULL column; only a nullable column made
// with ANSI_PADDING OFF keeps its values trimmed.
enum class FixedLength { MayBeShort, Full };

// A value of a type with a two-byte length (0xFFFF NULL) or, for the (max)
// types, in chunks. A short fixed-length value is a protocol error where it
// must be Full.
RowValue ReadStringValue(ByteSource& in, const TypeInfo& type, TextCodecs& codecs, FixedLength fill);
void SkipStringValue(ByteSource& in, const TypeInfo& type, FixedLength fill);
// The same for a type that is not (max), into `value`: the text or bytes it
// holds are reused when nothing else shares them.
void ReadShortStringInto(ByteSource& in, const TypeInfo& type, TextCodecs& codecs, FixedLength fill, RowValue& value);
// text, ntext, image: text pointer, time stamp, four-byte length, data.
RowValue ReadLongValue(ByteSource& in, const TypeInfo& type, TextCodecs& codecs);
void SkipLongValue(ByteSource& in, const TypeInfo& type);

// Text bytes of the type's encoding (UTF-16 or its collation's code page) as text.
QString DecodeText(const QByteArray& bytes, const TypeInfo& type, TextCodecs& codecs);

// With the length prefix, fixed-length types padded as the server pads them.
void WriteStringValue(ByteWriter& out, const TypeInfo& type, const RowValue& value, TextCodecs& codecs,
                      const ValueName& what);
void WriteLongValue(ByteWriter& out, const TypeInfo& type, const RowValue& value, TextCodecs& codecs,
                    const ValueName& what);

}  // namespace Vantrel::Platform::Tds
