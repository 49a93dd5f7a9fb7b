#include "Platform/Tds/Protocol/Values/ValueCodec.h"

#include "Platform/Tds/Protocol/Codes.h"
#include "Platform/Tds/Protocol/ProtocolError.h"
#include "Platform/Tds/Protocol/TypeInfoCodec.h"
#include "Platform/Tds/Protocol/Values/DateTimeValues.h"
#include "Platform/Tds/Protocol/Values/DecimalValues.h"
#include "Platform/Tds/Protocol/Values/FloatValues.h"
#include "Platform/Tds/Protocol/Values/GuidValues.h"
#include "Platform/Tds/Protocol/Values/IntegerValues.h"
#include "Platform/Tds/Protocol/Values/MoneyValues.h"
#include "Platform/Tds/Protocol/Values/StringValues.h"
#include "Platform/Tds/Protocol/Values/ValueConversions.h"
#include "Platform/Tds/Protocol/Values/VariantValues.h"

#include <cmath>

namespace Vantrel::Platform::Tds {

using namespace TdsType;

namespace {

enum class Form { None, Fixed, ByteLength, String, Long, Variant };

// How a value of the type is framed on the wire.
Form FormOf(uint8_t type) {
    switch (type) {
    case Null: return Form::None;
    case Int1:
    case Bit:
    case Int2:
    case Int4:
    case Int8:
    case Flt4:
    case Flt8:
    case Money:
    case Money4:
    case DateTime8:
    case DateTim4: return Form::Fixed;
    case IntN:
    case BitN:
    case FltN:
    case MoneyN:
    case DateTimeN:
    case GuidN:
    case DecimalLegacy:
    case NumericLegacy:
    case DecimalN:
    case NumericN:
    case DateN:
    case TimeN:
    case DateTime2N:
    case DateTimeOffsetN: return Form::ByteLength;
    case BigVarBinary:
    case BigBinary:
    case BigVarChar:
    case BigChar:
    case NVarChar:
    case NChar:
    case Udt:
    case Xml: return Form::String;
    case Text:
    case NText:
    case Image: return Form::Long;
    case SsVariant: return Form::Variant;
    default: ThrowProtocol(QStringLiteral("a value of type %1").arg(CodeText(type)));
    }
}

bool IsDecimal(uint8_t type) {
    return type == DecimalN || type == NumericN || type == DecimalLegacy || type == NumericLegacy;
}

// The length byte of a value of a ByteLength type, held to the column's
// metadata; 0 for NULL.
int ReadByteLength(ByteSource& in, const TypeInfo& t) {
    const int length = in.U8();
    if (length == 0)
        return 0;
    int expected = int(t.MaxLength);
    switch (t.Type) {
    case DateN: expected = 3; break;
    case TimeN: expected = TimeLength(t.Scale); break;
    case DateTime2N: expected = TimeLength(t.Scale) + 3; break;
    case DateTimeOffsetN: expected = TimeLength(t.Scale) + 5; break;
    default: break;
    }
    const bool ok = IsDecimal(t.Type) ? length <= expected : length == expected;
    if (!ok)
        ThrowProtocol(QStringLiteral("a value of type %1 in %2 bytes").arg(TypeName(t)).arg(length));
    return length;
}

// A value of a Fixed or ByteLength type whose length is known.
RowValue ReadSized(ByteSource& in, const TypeInfo& t, int length) {
    switch (t.Type) {
    case Int1:
    case Int2:
    case Int4:
    case Int8:
    case IntN: return ReadInteger(in, length);
    case Bit:
    case BitN: return ReadBit(in);
    case Flt4:
    case Flt8:
    case FltN: return ReadFloat(in, length);
    case Money:
    case Money4:
    case MoneyN: return ReadMoney(in, length);
    case DateTime8:
    case DateTim4:
    case DateTimeN: return ReadLegacyDateTime(in, length);
    case GuidN: return ReadGuid(in);
    case DateN: return ReadDate(in);
    case TimeN: return ReadTime(in, t.Scale);
    case DateTime2N: return ReadDateTime2(in, t.Scale);
    case DateTimeOffsetN: return ReadDateTimeOffset(in, t.Scale);
    default: return ReadDecimal(in, length, t.Precision, t.Scale);
    }
}

bool IsNotFinite(const RowValue& v) {
    return (KindOf(v) == RowValueKind::Double && !std::isfinite(std::get<double>(v))) ||
           (KindOf(v) == RowValueKind::Single && !std::isfinite(std::get<float>(v)));
}

void WriteByteLengthValue(ByteWriter& out, const TypeInfo& t, const RowValue& v, const ValueName& what) {
    if (IsNullOrAbsent(v)) {
        out.U8(0);
        return;
    }
    switch (t.Type) {
    case IntN: WriteInteger(out, t, v, what); return;
    case BitN: WriteBit(out, t, v, what); return;
    case FltN: WriteFloat(out, t, v, what); return;
    case MoneyN: WriteMoney(out, t, v, what); return;
    case DateTimeN: WriteLegacyDateTime(out, t, v, what); return;
    case GuidN: WriteGuid(out, t, v, what); return;
    case DecimalN:
    case NumericN: WriteDecimal(out, t, v, what); return;
    case DateN: WriteDate(out, t, v, what); return;
    case TimeN: WriteTime(out, t, v, what); return;
    case DateTime2N: WriteDateTime2(out, t, v, what); return;
    case DateTimeOffsetN: WriteDateTimeOffset(out, t, v, what); return;
    default: ThrowValue(what, QStringLiteral("cannot be written to a column of type %1").arg(TypeName(t)));
    }
}

}  // namespace

RowValue ReadValue(ByteSource& in, const TypeInfo& t, TextCodecs& codecs, FixedLength fill) {
    switch (FormOf(t.Type)) {
    case Form::None: return DbNull{};
    case Form::Fixed: return ReadSized(in, t, int(t.MaxLength));
    case Form::ByteLength: {
        const int length = ReadByteLength(in, t);
        if (length == 0)
            return DbNull{};
        return ReadSized(in, t, length);
    }
    case Form::String: return ReadStringValue(in, t, codecs, fill);
    case Form::Long: return ReadLongValue(in, t, codecs);
    case Form::Variant: return ReadVariant(in, t, codecs);
    }
    return DbNull{};
}

void ReadValueInto(ByteSource& in, const TypeInfo& t, TextCodecs& codecs, FixedLength fill, RowValue& value) {
    if (FormOf(t.Type) == Form::String && !t.IsPlp())
        ReadShortStringInto(in, t, codecs, fill, value);
    else
        value = ReadValue(in, t, codecs, fill);
}

void SkipValue(ByteSource& in, const TypeInfo& t, FixedLength fill) {
    switch (FormOf(t.Type)) {
    case Form::None: return;
    case Form::Fixed: in.Skip(t.MaxLength); return;
    case Form::ByteLength: in.Skip(size_t(ReadByteLength(in, t))); return;
    case Form::String: SkipStringValue(in, t, fill); return;
    case Form::Long: SkipLongValue(in, t); return;
    case Form::Variant: SkipVariant(in, t); return;
    }
}

void WriteValue(ByteWriter& out, const TypeInfo& t, const RowValue& v, TextCodecs& codecs, const ValueName& what) {
    // SQL Server keeps no NaN or infinity: sent, they are refused or stored
    // as something else, whatever the column's type.
    if (IsNotFinite(v))
        ThrowValue(what, QStringLiteral("is not a finite number (NaN or infinity), which SQL Server cannot store"));
    switch (t.Type) {
    case BigVarChar:
    case BigChar:
    case NVarChar:
    case NChar:
    case Xml:
    case BigVarBinary:
    case BigBinary:
    case Udt: WriteStringValue(out, t, v, codecs, what); return;
    case Text:
    case NText:
    case Image: WriteLongValue(out, t, v, codecs, what); return;
    case SsVariant: WriteVariant(out, v, codecs, what); return;
    default: WriteByteLengthValue(out, t, v, what); return;
    }
}

}  // namespace Vantrel::Platform::Tds
