#include "Platform/Tds/Protocol/Values/VariantValues.h"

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
#include "Platform/Tds/Protocol/Values/ValueCodec.h"
#include "Platform/Tds/Protocol/Values/ValueConversions.h"

namespace Vantrel::Platform::Tds {

using namespace TdsType;

namespace {

constexpr uint32_t VariantHeader = 2;  // base type and property count
constexpr uint32_t LargestVariantData = 8000;

// The parts of one variant, read from its own bytes.
struct VariantReader {
    MemorySource& In;
    TypeInfo Base;
    int Properties = 0;
    int DataLength = 0;

    void Expect(int properties, int dataLength = -1) const {
        if (Properties != properties)
            ThrowProtocol(QStringLiteral("a sql_variant of type %1 with %2 property bytes")
                              .arg(CodeText(Base.Type))
                              .arg(Properties));
        if (dataLength >= 0 && DataLength != dataLength)
            ThrowProtocol(QStringLiteral("a sql_variant of type %1 with %2 bytes of data")
                              .arg(CodeText(Base.Type))
                              .arg(DataLength));
    }
    int ReadScale() {
        const int scale = In.U8();
        if (scale > 7)
            ThrowProtocol(QStringLiteral("a sql_variant time scale of %1, above 7").arg(scale));
        return scale;
    }
    RowValue Number();
    RowValue Temporal();
    RowValue Characters(TextCodecs& codecs);
};

RowValue VariantReader::Number() {
    switch (Base.Type) {
    case Int1: Expect(0, 1); return ReadInteger(In, 1);
    case Int2: Expect(0, 2); return ReadInteger(In, 2);
    case Int4: Expect(0, 4); return ReadInteger(In, 4);
    case Int8: Expect(0, 8); return ReadInteger(In, 8);
    case Bit: Expect(0, 1); return ReadBit(In);
    case Flt4: Expect(0, 4); return ReadFloat(In, 4);
    case Flt8: Expect(0, 8); return ReadFloat(In, 8);
    case Money4: Expect(0, 4); return ReadMoney(In, 4);
    case Money: Expect(0, 8); return ReadMoney(In, 8);
    case GuidN: Expect(0, 16); return ReadGuid(In);
    default: {  // decimal, numeric
        Expect(2);
        const int precision = In.U8(), scale = In.U8();
        if (precision < 1 || precision > 38 || scale > precision)
            ThrowProtocol(
                QStringLiteral("a sql_variant decimal of precision %1 and scale %2").arg(precision).arg(scale));
        return ReadDecimal(In, DataLength, precision, scale);
    }
    }
}

RowValue VariantReader::Temporal() {
    switch (Base.Type) {
    case DateTim4: Expect(0, 4); return ReadLegacyDateTime(In, 4);
    case DateTime8: Expect(0, 8); return ReadLegacyDateTime(In, 8);
    case DateN: Expect(0, 3); return ReadDate(In);
    default: break;
    }
    Expect(1);
    const int scale = ReadScale();
    const int time = TimeLength(scale);
    switch (Base.Type) {
    case TimeN: Expect(1, time); return ReadTime(In, scale);
    case DateTime2N: Expect(1, time + 3); return ReadDateTime2(In, scale);
    default: Expect(1, time + 5); return ReadDateTimeOffset(In, scale);
    }
}

RowValue VariantReader::Characters(TextCodecs& codecs) {
    const bool text = Base.Type != BigVarBinary && Base.Type != BigBinary;
    Expect(text ? 7 : 2);
    if (text)
        Base.Collation = ReadCollation(In);
    const uint16_t maxLength = In.U16();
    if (DataLength > maxLength || maxLength > LargestVariantData)
        ThrowProtocol(
            QStringLiteral("a sql_variant of %1 bytes for a type of %2 bytes").arg(DataLength).arg(maxLength));
    const QByteArray bytes = In.Bytes(size_t(DataLength));
    if (!text)
        return bytes;
    return DecodeText(bytes, Base, codecs);
}

// The fixed-length type byte a variant carries for a nullable form.
uint8_t VariantBaseType(const TypeInfo& t) {
    switch (t.Type) {
    case IntN: return t.MaxLength == 1 ? Int1 : t.MaxLength == 2 ? Int2 : t.MaxLength == 4 ? Int4 : Int8;
    case BitN: return Bit;
    case FltN: return t.MaxLength == 4 ? Flt4 : Flt8;
    default: return t.Type;
    }
}

ByteWriter VariantProperties(const TypeInfo& t) {
    ByteWriter props;
    switch (t.Type) {
    case DecimalN:
        props.U8(t.Precision);
        props.U8(t.Scale);
        break;
    case TimeN:
    case DateTime2N:
    case DateTimeOffsetN: props.U8(t.Scale); break;
    case NVarChar:
        WriteCollation(props, t.Collation);
        props.U16(uint16_t(t.MaxLength));
        break;
    case BigVarBinary: props.U16(uint16_t(t.MaxLength)); break;
    default: break;
    }
    return props;
}

}  // namespace

RowValue ReadVariant(ByteSource& in, const TypeInfo& column, TextCodecs& codecs) {
    const uint32_t total = in.U32();
    if (total == 0)
        return DbNull{};
    if (total > std::min(column.MaxLength, Limits::Variant) || total < VariantHeader)
        ThrowProtocol(QStringLiteral("a sql_variant of %1 bytes").arg(total));
    MemorySource body(in.Bytes(total));
    VariantReader v{body, {}, 0, 0};
    v.Base.Type = body.U8();
    v.Properties = body.U8();
    if (uint32_t(v.Properties) > total - VariantHeader)
        ThrowProtocol(QStringLiteral("a sql_variant too short for its properties"));
    v.DataLength = int(total - VariantHeader - uint32_t(v.Properties));
    RowValue value;
    switch (v.Base.Type) {
    case Int1:
    case Int2:
    case Int4:
    case Int8:
    case Bit:
    case Flt4:
    case Flt8:
    case Money4:
    case Money:
    case GuidN:
    case DecimalN:
    case NumericN: value = v.Number(); break;
    case DateTim4:
    case DateTime8:
    case DateN:
    case TimeN:
    case DateTime2N:
    case DateTimeOffsetN: value = v.Temporal(); break;
    case BigVarBinary:
    case BigBinary:
    case BigVarChar:
    case BigChar:
    case NVarChar:
    case NChar: value = v.Characters(codecs); break;
    default: ThrowProtocol(QStringLiteral("a sql_variant of type %1").arg(CodeText(v.Base.Type)));
    }
    if (!body.AtEnd())
        ThrowProtocol(QStringLiteral("a sql_variant longer than its value"));
    return value;
}

void SkipVariant(ByteSource& in, const TypeInfo& column) {
    const uint32_t total = in.U32();
    if (total > std::min(column.MaxLength, Limits::Variant))
        ThrowProtocol(QStringLiteral("a sql_variant of %1 bytes").arg(total));
    in.Skip(total);
}

void WriteVariant(ByteWriter& out, const RowValue& v, TextCodecs& codecs, const ValueName& what) {
    if (IsNullOrAbsent(v)) {
        out.U32(0);
        return;
    }
    TypeInfo base = ParameterType(v, Collation::Default());
    if (base.IsPlp() || base.Type == NVarChar) {
        base.Type = NVarChar;
        base.MaxLength = LargestVariantData;
    }
    if (base.Type == BigVarBinary)
        base.MaxLength = LargestVariantData;
    ByteWriter body;
    WriteValue(body, base, v, codecs, what);
    // body holds the value with its own length prefix; a variant carries
    // type and properties in its place.
    const ByteWriter props = VariantProperties(base);
    const size_t prefix = (base.Type == NVarChar || base.Type == BigVarBinary) ? 2 : 1;
    const size_t dataLength = body.Size() - prefix;
    if (dataLength > LargestVariantData)
        ThrowValue(what, QStringLiteral("is too long for a sql_variant column (8000 bytes)"));
    out.U32(uint32_t(VariantHeader + props.Size() + dataLength));
    out.U8(VariantBaseType(base));
    out.U8(uint8_t(props.Size()));
    out.Raw(props.Bytes().data(), props.Size());
    out.Raw(body.Bytes().data() + prefix, dataLength);
}

}  // namespace Vantrel::Platform::Tds
