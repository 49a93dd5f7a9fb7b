#pragma once
// sql_variant values: a four-byte length, then the base type, the count of
// property bytes, the properties and the value in the base type's form.

#include "Platform/Tds/Protocol/ByteReader.h"
#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/Protocol/TextCodec.h"
#include "Platform/Tds/Protocol/Values/ValueName.h"
#include "Platform/Tds/TypeInfo.h"

namespace Vantrel::Platform::Tds {

// The whole variant is read (at most what its column holds, and 8016 bytes)
// before its parts are, and the parts must fill it exactly.
RowValue ReadVariant(ByteSource& in, const TypeInfo& column, TextCodecs& codecs);
void SkipVariant(ByteSource& in, const TypeInfo& column);
void WriteVariant(ByteWriter& out, const RowValue& value, TextCodecs& codecs, const ValueName& what);

}  // namespace Vantrel::Platform::Tds
