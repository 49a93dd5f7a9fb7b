#pragma once
// One value of any column or parameter type, as a ROW token or an RPC
// parameter carries it: the type family's reader or writer is chosen here.

#include "Platform/Tds/Protocol/ByteReader.h"
#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/Protocol/TextCodec.h"
#include "Platform/Tds/Protocol/Values/StringValues.h"
#include "Platform/Tds/Protocol/Values/ValueName.h"
#include "Platform/Tds/TypeInfo.h"

namespace Vantrel::Platform::Tds {

// Reads one value. What the type's metadata does not allow (an int of 8
// bytes, nvarchar(10) with 100 characters, a time of five days) is a
// TdsProtocolException; a correct value this program cannot hold a
// ValueOverflowException after its bytes are read. `fill` says whether a
// char(n), nchar(n) or binary(n) value must fill its column (a NOT NULL one).
RowValue ReadValue(ByteSource& in, const TypeInfo& type, TextCodecs& codecs,
                   FixedLength fill = FixedLength::MayBeShort);
// The same into `value`, reusing the memory of the text or bytes it held
// when nothing else shares them (a row read over and over).
void ReadValueInto(ByteSource& in, const TypeInfo& type, TextCodecs& codecs, FixedLength fill, RowValue& value);
// Skips one value without converting it; its lengths are checked alike.
void SkipValue(ByteSource& in, const TypeInfo& type, FixedLength fill = FixedLength::MayBeShort);

// Writes one value for a column or parameter of the given type. The value is
// converted exactly or refused: TdsException naming `what` (the column or
// parameter) when it is of a kind the type cannot take or out of its range.
void WriteValue(ByteWriter& out, const TypeInfo& type, const RowValue& value, TextCodecs& codecs,
                const ValueName& what);

}  // namespace Vantrel::Platform::Tds
