/*
 * Translates between TYPE_INFO bytes and TypeInfo. The type byte decides what follows it: nothing,
 * a length of one, two or four bytes, precision and scale, a collation, or names. Reading also
 * fills in MaxLength for types whose size the type byte implies, and it must consume names it does
 * not keep, because a description has no total length by which to skip the rest. ReadColumn wraps
 * the type in the other fields of a column.
 */
#include "Platform/Tds/Protocol/TypeInfoCodec.h"

#include "Platform/Tds/Protocol/Codes.h"
#include "Platform/Tds/Protocol/ProtocolError.h"

#include <stdexcept>

namespace Vantrel::Platform::Tds {

using namespace TdsType;

namespace {

constexpr uint32_t LargestShortLength = 8000;  // bytes of the longest value below (max)
constexpr uint32_t PlpLength = 0xFFFF;         // MaxLength of the (max) types

[[noreturn]] void ThrowType(const TypeInfo& t, const QString& problem) {
    ThrowProtocol(QStringLiteral("a column of type %1 %2").arg(CodeText(t.Type), problem));
}

// The one length byte each of these types may have.
void CheckByteLength(const TypeInfo& t) {
    bool ok = false;
    switch (t.Type) {
    case IntN: ok = t.MaxLength == 1 || t.MaxLength == 2 || t.MaxLength == 4 || t.MaxLength == 8; break;
    case FltN:
    case MoneyN:
    case DateTimeN: ok = t.MaxLength == 4 || t.MaxLength == 8; break;
    case BitN: ok = t.MaxLength == 1; break;
    case GuidN: ok = t.MaxLength == 16; break;
    // ReadTypeInfo calls this for the six types above, so it does not get here.
    default: ok = true; break;
    }
    if (!ok)
        ThrowType(t, QStringLiteral("of %1 bytes").arg(t.MaxLength));
}

void ReadDecimalType(ByteSource& in, TypeInfo& t) {
    t.MaxLength = in.U8();
    t.Precision = in.U8();
    t.Scale = in.U8();
    if (t.Precision < 1 || t.Precision > 38 || t.Scale > t.Precision)
        ThrowProtocol(QStringLiteral("a decimal type of precision %1 and scale %2").arg(t.Precision).arg(t.Scale));
    // A sign byte and 4, 8, 12 or 16 bytes of digits. The length is not compared with the
    // precision: precision 5 in 17 bytes passes.
    if (t.MaxLength != 5 && t.MaxLength != 9 && t.MaxLength != 13 && t.MaxLength != 17)
        ThrowType(t, QStringLiteral("of %1 bytes").arg(t.MaxLength));
}

// char, varchar, binary, varbinary and their Unicode forms: at most 8000
// bytes, or (max) for the variable ones; Unicode lengths are even.
void CheckShortLength(const TypeInfo& t) {
    const bool variable = t.Type == BigVarChar || t.Type == BigVarBinary || t.Type == NVarChar;
    // Must come before the limit below, which 0xFFFF would fail both as too long and, for
    // nvarchar, as odd. For the fixed-length types it is no marker and is refused there.
    if (variable && t.MaxLength == PlpLength)
        return;
    if (t.MaxLength > LargestShortLength || (t.IsUnicode() && t.MaxLength % 2))
        ThrowType(t, QStringLiteral("of %1 bytes").arg(t.MaxLength));
}

void ReadXmlSchema(ByteSource& in) {
    // The byte tells whether a schema is named; when it is 0, no names follow.
    if (in.U8()) {
        in.BVarChar();   // database
        in.BVarChar();   // owning schema
        in.UsVarChar();  // schema collection
    }
}

}  // namespace

// One sign byte plus the fewest groups of four bytes that hold the digits: 9 digits fit 32 bits,
// 19 fit 64, 28 fit 96. So precision 9 takes 5 bytes and precision 10 takes 9.
int DecimalLength(int precision) { return precision <= 9 ? 5 : precision <= 19 ? 9 : precision <= 28 ? 13 : 17; }

// The bytes needed to count a day in the scale's units: 8640000 hundredths fit three bytes,
// 864000000 units at scale 4 fit four, and 864000000000 at scale 7 need five.
int TimeLength(int scale) { return scale <= 2 ? 3 : scale <= 4 ? 4 : 5; }

Collation ReadCollation(ByteSource& in) {
    Collation c;
    c.Info = in.U32();
    c.SortId = in.U8();
    return c;
}

void WriteCollation(ByteWriter& out, const Collation& collation) {
    out.U32(collation.Info);
    out.U8(collation.SortId);
}

TypeInfo ReadTypeInfo(ByteSource& in) {
    TypeInfo t;
    t.Type = in.U8();
    switch (t.Type) {
    case Null: break;
    case Int1:
    // The fixed-size types send no length; it is filled in here from the type.
    case Bit: t.MaxLength = 1; break;
    case Int2: t.MaxLength = 2; break;
    case Int4:
    case DateTim4:
    case Flt4:
    case Money4: t.MaxLength = 4; break;
    case Money:
    case DateTime8:
    case Flt8:
    case Int8: t.MaxLength = 8; break;
    case GuidN:
    case IntN:
    case BitN:
    case FltN:
    case MoneyN:
    case DateTimeN:
        t.MaxLength = in.U8();
        CheckByteLength(t);
        break;
    case DecimalLegacy:
    case NumericLegacy:
    case DecimalN:
    case NumericN: ReadDecimalType(in, t); break;
    case DateN: t.MaxLength = 3; break;
    case TimeN:
    case DateTime2N:
    case DateTimeOffsetN:
        t.Scale = in.U8();
        // MaxLength is not set for these three: their size follows from the scale through
        // TimeLength.
        if (t.Scale > 7)
            ThrowProtocol(QStringLiteral("a time scale of %1, above 7").arg(t.Scale));
        break;
    case BigVarBinary:
    case BigBinary:
        t.MaxLength = in.U16();
        CheckShortLength(t);
        break;
    case BigVarChar:
    case BigChar:
    case NVarChar:
    case NChar:
        t.MaxLength = in.U16();
        t.Collation = ReadCollation(in);
        CheckShortLength(t);
        break;
    case Xml:
        // XML sends no length and is marked like the (max) types.
        t.MaxLength = PlpLength;
        ReadXmlSchema(in);
        break;
    case Udt:
        t.MaxLength = in.U16();
        in.BVarChar();  // database
        in.BVarChar();  // schema
        t.UdtName = in.BVarChar();
        in.UsVarChar();  // assembly-qualified name
        // Checked here because CheckShortLength does not take a UDT for a variable type and would
        // refuse 0xFFFF.
        if (t.MaxLength > LargestShortLength && t.MaxLength != PlpLength)
            ThrowType(t, QStringLiteral("of %1 bytes").arg(t.MaxLength));
        break;
    case Text:
    case NText:
        t.MaxLength = in.U32();
        t.Collation = ReadCollation(in);
        break;
    case Image:
    case SsVariant: t.MaxLength = in.U32(); break;
    // What follows an unknown type byte cannot be measured, so the columns after it could not be
    // read either.
    default: ThrowProtocol(QStringLiteral("a column of type %1").arg(CodeText(t.Type)));
    }
    return t;
}

void WriteTypeInfo(ByteWriter& out, const TypeInfo& t) {
    out.U8(t.Type);
    switch (t.Type) {
    case GuidN:
    case IntN:
    case BitN:
    case FltN:
    case MoneyN:
    case DateTimeN: out.U8(uint8_t(t.MaxLength)); break;
    case DecimalLegacy:
    case NumericLegacy:
    case DecimalN:
    case NumericN:
        // The length is derived from the precision, not taken from MaxLength: precision 18 is sent
        // as 9 even if the type was read with 17.
        out.U8(uint8_t(DecimalLength(t.Precision)));
        out.U8(t.Precision);
        out.U8(t.Scale);
        break;
    case TimeN:
    case DateTime2N:
    case DateTimeOffsetN: out.U8(t.Scale); break;
    case BigVarBinary:
    case BigBinary:
    // Not the mirror of the read form, which has four names after the length.
    case Udt: out.U16(uint16_t(t.MaxLength)); break;  // a UDT only as a bulk column (see SqlBulkCopy)
    case BigVarChar:
    case BigChar:
    case NVarChar:
    case NChar:
        out.U16(uint16_t(t.MaxLength));
        WriteCollation(out, t.Collation);
        break;
    case Xml: out.U8(0); break;  // no schema
    case Text:
    case NText:
        out.U32(t.MaxLength);
        WriteCollation(out, t.Collation);
        break;
    case Image:
    case SsVariant: out.U32(t.MaxLength); break;
    case Null:
    case Int1:
    case Bit:
    case Int2:
    case Int4:
    case DateTim4:
    case Flt4:
    case Money4:
    case Money:
    case DateTime8:
    case Flt8:
    case Int8:
    case DateN: break;  // the type byte says all
    // A logic_error and no protocol error: the caller chose the type, not the server. The type
    // byte is already in `out` by then.
    default: throw std::logic_error("A type without a TYPE_INFO form was to be sent.");
    }
}

ColumnMetadata ReadColumn(ByteSource& in) {
    ColumnMetadata c;
    c.UserType = in.U32();
    c.Flags = in.U16();
    c.Type = ReadTypeInfo(in);
    // Long types put the parts of their table name between the type and the column name; left
    // unread, they would be taken for the name.
    if (c.Type.IsLong()) {
        const int parts = in.U8();
        for (int i = 0; i < parts; ++i)
            c.TableName << in.UsVarChar();
    }
    c.Name = in.BVarChar();
    return c;
}

}  // namespace Vantrel::Platform::Tds
