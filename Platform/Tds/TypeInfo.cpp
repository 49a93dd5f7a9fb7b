#include "Platform/Tds/TypeInfo.h"

#include <cmath>
#include <limits>

namespace Vantrel::Platform::Tds {

using namespace TdsType;

namespace {

__extension__ typedef unsigned __int128 u128;

constexpr uint64_t PlpNull = ~uint64_t(0);
constexpr uint64_t PlpUnknown = ~uint64_t(0) - 1;

int64_t Pow10(int n) {
    int64_t v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

u128 Pow10x(int n) {
    u128 v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

int TimeLength(int scale) { return scale <= 2 ? 3 : scale <= 4 ? 4 : 5; }

int DecimalLength(int precision) { return precision <= 9 ? 5 : precision <= 19 ? 9 : precision <= 28 ? 13 : 17; }

Collation ReadCollation(ByteSource& in) {
    Collation c;
    c.Info = in.U32();
    c.SortId = in.U8();
    return c;
}

[[noreturn]] void ThrowValue(const QString& what, const QString& problem) {
    throw TdsException(QStringLiteral("The value for %1 %2.").arg(what, problem));
}

QString KindText(const RowValue& v) { return KindName(KindOf(v)); }

// ---- reading --------------------------------------------------------------

QByteArray ReadPlp(ByteSource& in, bool& isNull) {
    uint64_t total = in.U64();
    isNull = total == PlpNull;
    QByteArray out;
    if (isNull)
        return out;
    if (total != PlpUnknown) {
        if (total > uint64_t(std::numeric_limits<int>::max() - 64))
            ThrowProtocol(QStringLiteral("a value longer than 2 GB"));
        out.reserve(qsizetype(total));
    }
    for (;;) {
        uint32_t chunk = in.U32();
        if (chunk == 0)
            break;
        if (uint64_t(out.size()) + chunk > uint64_t(std::numeric_limits<int>::max() - 64))
            ThrowProtocol(QStringLiteral("a value longer than 2 GB"));
        qsizetype at = out.size();
        out.resize(at + qsizetype(chunk));
        in.Read(out.data() + at, chunk);
    }
    if (total != PlpUnknown && uint64_t(out.size()) != total)
        ThrowProtocol(QStringLiteral("a value whose chunks do not add up to its length"));
    return out;
}

QString FromUtf16(const QByteArray& bytes) {
    if (bytes.size() % 2)
        ThrowProtocol(QStringLiteral("Unicode text of an odd number of bytes"));
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

RowValue ReadIntOfLength(ByteSource& in, int len) {
    switch (len) {
    case 1: return in.U8();
    case 2: return in.I16();
    case 4: return in.I32();
    case 8: return in.I64();
    default: ThrowProtocol(QStringLiteral("an integer of %1 bytes").arg(len));
    }
}

RowValue ReadFloatOfLength(ByteSource& in, int len) {
    if (len == 4)
        return in.F32();
    if (len == 8)
        return in.F64();
    ThrowProtocol(QStringLiteral("a floating number of %1 bytes").arg(len));
}

Decimal DecimalFromInt64Scaled(int64_t v, int scale) {
    bool neg = v < 0;
    uint64_t mag = neg ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    return Decimal::FromParts(neg, uint32_t(mag), uint32_t(mag >> 32), 0, scale);
}

RowValue ReadMoneyOfLength(ByteSource& in, int len) {
    if (len == 4)
        return DecimalFromInt64Scaled(in.I32(), 4);
    if (len == 8) {
        int64_t hi = in.I32();
        uint64_t lo = in.U32();
        return DecimalFromInt64Scaled(int64_t((uint64_t(hi) << 32) | lo), 4);
    }
    ThrowProtocol(QStringLiteral("a money value of %1 bytes").arg(len));
}

DateTime DateFromDays1900(int64_t days, int64_t ticksOfDay) {
    return DateTime((Dates::DaysTo1900 + days) * TimeSpan::TicksPerDay + ticksOfDay);
}

RowValue ReadDateTimeOfLength(ByteSource& in, int len) {
    if (len == 4) {
        int64_t days = in.U16();
        int64_t minutes = in.U16();
        return DateFromDays1900(days, minutes * TimeSpan::TicksPerMinute);
    }
    if (len == 8) {
        int64_t days = in.I32();
        int64_t t = in.U32();  // 1/300 s
        // Nearest whole millisecond, as SQL Server shows datetime values.
        int64_t ms = (t * 20 + 3) / 6;
        return DateFromDays1900(days, ms * TimeSpan::TicksPerMillisecond);
    }
    ThrowProtocol(QStringLiteral("a datetime of %1 bytes").arg(len));
}

uint64_t ReadUnsigned(ByteSource& in, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint64_t(in.U8()) << (8 * i);
    return v;
}

int64_t ReadTimeTicks(ByteSource& in, int scale, int len) {
    if (len != TimeLength(scale))
        ThrowProtocol(QStringLiteral("a time of %1 bytes at scale %2").arg(len).arg(scale));
    uint64_t units = ReadUnsigned(in, len);
    int64_t ticks = int64_t(units) * Pow10(7 - scale);
    if (ticks >= TimeSpan::TicksPerDay)
        ThrowProtocol(QStringLiteral("a time of day beyond 24 hours"));
    return ticks;
}

int64_t ReadDateDays(ByteSource& in) {
    int64_t days = int64_t(ReadUnsigned(in, 3));
    if (days > 3652058)
        ThrowProtocol(QStringLiteral("a date beyond the year 9999"));
    return days;
}

Decimal ReadDecimalBody(ByteSource& in, int len, int scale) {
    if (len != 5 && len != 9 && len != 13 && len != 17)
        ThrowProtocol(QStringLiteral("a decimal of %1 bytes").arg(len));
    bool positive = in.U8() == 1;
    u128 mag = 0;
    int bytes = len - 1;
    uint8_t raw[16] = {};
    in.Read(raw, size_t(bytes));
    for (int i = bytes - 1; i >= 0; --i)
        mag = (mag << 8) | raw[i];
    if (scale > 38)
        ThrowProtocol(QStringLiteral("a decimal scale above 38"));
    while (scale > Decimal::MaxScale && mag % 10 == 0) {
        mag /= 10;
        --scale;
    }
    if ((mag >> 96) != 0 || scale > Decimal::MaxScale)
        throw ValueOverflowException(QStringLiteral(
            "A decimal value read from the server has more digits than this program can hold exactly "
            "(at most 28 to 29 significant digits). Cast the column to a smaller precision in the query."));
    return Decimal::FromParts(!positive && mag != 0, uint32_t(mag), uint32_t(mag >> 32), uint32_t(mag >> 64), scale);
}

QString DecodeText(const QByteArray& bytes, const TypeInfo& type, TextCodecs& codecs) {
    if (type.IsUnicode())
        return FromUtf16(bytes);
    return codecs.For(type.Collation).Decode(bytes);
}

RowValue ReadVariant(ByteSource& in, TextCodecs& codecs) {
    uint32_t total = in.U32();
    if (total == 0)
        return DbNull{};
    if (total < 2)
        ThrowProtocol(QStringLiteral("a sql_variant too short for its type"));
    TypeInfo t;
    t.Type = in.U8();
    uint8_t props = in.U8();
    if (total < 2u + props)
        ThrowProtocol(QStringLiteral("a sql_variant too short for its properties"));
    int dataLen = int(total - 2 - props);
    auto expectProps = [&](int n) {
        if (props != n)
            ThrowProtocol(QStringLiteral("a sql_variant with unexpected properties"));
    };
    switch (t.Type) {
    case Int1:
    case Int2:
    case Int4:
    case Int8: expectProps(0); return ReadIntOfLength(in, dataLen);
    case Bit:
        expectProps(0);
        if (dataLen != 1)
            ThrowProtocol(QStringLiteral("a bit of %1 bytes").arg(dataLen));
        return in.U8() != 0;
    case Flt4:
    case Flt8: expectProps(0); return ReadFloatOfLength(in, dataLen);
    case Money:
    case Money4: expectProps(0); return ReadMoneyOfLength(in, dataLen);
    case DateTime8:
    case DateTim4: expectProps(0); return ReadDateTimeOfLength(in, dataLen);
    case GuidN: {
        expectProps(0);
        if (dataLen != 16)
            ThrowProtocol(QStringLiteral("a uniqueidentifier of %1 bytes").arg(dataLen));
        std::array<uint8_t, 16> g;
        in.Read(g.data(), 16);
        return Platform::Guid(g);
    }
    case DecimalN:
    case NumericN: {
        expectProps(2);
        t.Precision = in.U8();
        t.Scale = in.U8();
        return ReadDecimalBody(in, dataLen, t.Scale);
    }
    case DateN: expectProps(0); return DateTime(ReadDateDays(in) * TimeSpan::TicksPerDay);
    case TimeN:
        expectProps(1);
        t.Scale = in.U8();
        return TimeSpan(ReadTimeTicks(in, t.Scale, dataLen));
    case DateTime2N: {
        expectProps(1);
        t.Scale = in.U8();
        int64_t ticks = ReadTimeTicks(in, t.Scale, dataLen - 3);
        return DateTime(ReadDateDays(in) * TimeSpan::TicksPerDay + ticks);
    }
    case DateTimeOffsetN: {
        expectProps(1);
        t.Scale = in.U8();
        int64_t ticks = ReadTimeTicks(in, t.Scale, dataLen - 5);
        int64_t days = ReadDateDays(in);
        int offset = in.I16();
        return DateTimeOffset::FromUtc(DateTime(days * TimeSpan::TicksPerDay + ticks),
                                       TimeSpan(int64_t(offset) * TimeSpan::TicksPerMinute));
    }
    case BigVarBinary:
    case BigBinary:
        expectProps(2);
        in.U16();
        return in.Bytes(size_t(dataLen));
    case BigVarChar:
    case BigChar:
    case NVarChar:
    case NChar: {
        expectProps(7);
        t.Collation = ReadCollation(in);
        in.U16();
        return DecodeText(in.Bytes(size_t(dataLen)), t, codecs);
    }
    default: ThrowProtocol(QStringLiteral("a sql_variant of type 0x%1").arg(t.Type, 2, 16, QLatin1Char('0')));
    }
}

// ---- writing --------------------------------------------------------------

std::optional<int64_t> AsInteger(const RowValue& v) {
    switch (KindOf(v)) {
    case RowValueKind::Flag: return std::get<bool>(v) ? 1 : 0;
    case RowValueKind::Byte: return std::get<uint8_t>(v);
    case RowValueKind::Int16: return std::get<int16_t>(v);
    case RowValueKind::Int32: return std::get<int32_t>(v);
    case RowValueKind::Int64: return std::get<int64_t>(v);
    case RowValueKind::Decimal: {
        const auto& d = std::get<Decimal>(v);
        if (d != d.Truncate())
            return std::nullopt;
        try {
            return d.ToInt64();
        } catch (const OverflowException&) {
            return std::nullopt;
        }
    }
    default: return std::nullopt;
    }
}

std::optional<Decimal> AsDecimal(const RowValue& v) {
    if (auto i = AsInteger(v); i && KindOf(v) != RowValueKind::Decimal)
        return Decimal(static_cast<long long>(*i));
    switch (KindOf(v)) {
    case RowValueKind::Decimal: return std::get<Decimal>(v);
    case RowValueKind::Double: return Decimal::FromDouble(std::get<double>(v));
    case RowValueKind::Single: return Decimal::FromFloat(std::get<float>(v));
    default: return std::nullopt;
    }
}

std::optional<double> AsDouble(const RowValue& v) {
    switch (KindOf(v)) {
    case RowValueKind::Double: return std::get<double>(v);
    case RowValueKind::Single: return double(std::get<float>(v));
    case RowValueKind::Decimal: return std::get<Decimal>(v).ToDouble();
    default:
        if (auto i = AsInteger(v))
            return double(*i);
        return std::nullopt;
    }
}

// The value as a count of 10^-scale units, rounded half away from zero;
// nullopt when it needs more than `precision` digits.
std::optional<u128> ScaledMagnitude(const Decimal& d, int precision, int scale) {
    u128 mag = (u128)d.Hi() << 64 | (u128)d.Mid() << 32 | d.Lo();
    int s = d.Scale();
    if (s > scale) {
        u128 div = Pow10x(s - scale);
        u128 q = mag / div, r = mag % div;
        if (r * 2 >= div)
            ++q;
        mag = q;
    } else {
        for (; s < scale; ++s) {
            if (mag > Pow10x(38) / 10)
                return std::nullopt;
            mag *= 10;
        }
    }
    if (mag >= Pow10x(precision))
        return std::nullopt;
    return mag;
}

void WriteDecimalBody(ByteWriter& out, const Decimal& d, int precision, int scale, const QString& what) {
    auto mag = ScaledMagnitude(d, precision, scale);
    if (!mag)
        ThrowValue(what,
                   QStringLiteral("(%1) does not fit decimal(%2,%3)").arg(d.ToString()).arg(precision).arg(scale));
    int len = DecimalLength(precision);
    out.U8(uint8_t(len));
    out.U8(d.IsNegative() && *mag != 0 ? 0 : 1);
    for (int i = 0; i < len - 1; ++i)
        out.U8(uint8_t(*mag >> (8 * i)));
}

void WriteUnsigned(ByteWriter& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.U8(uint8_t(v >> (8 * i)));
}

// Ticks rounded to the scale's unit, half up (they are never negative).
int64_t RoundTicks(int64_t ticks, int scale) {
    int64_t unit = Pow10(7 - scale);
    return (ticks + unit / 2) / unit * unit;
}

void WriteTimeUnits(ByteWriter& out, int64_t ticksOfDay, int scale) {
    WriteUnsigned(out, uint64_t(ticksOfDay / Pow10(7 - scale)), TimeLength(scale));
}

// A date-time's ticks rounded to the scale; carries into the next day.
int64_t RoundedDateTicks(const DateTime& d, int scale, const QString& what) {
    int64_t t = RoundTicks(d.Ticks(), scale);
    if (t > DateTime::MaxTicks)
        ThrowValue(what, QStringLiteral("rounds beyond the year 9999"));
    return t;
}

void WriteDate3(ByteWriter& out, int64_t days) { WriteUnsigned(out, uint64_t(days), 3); }

bool IsNullish(const RowValue& v) { return IsNullOrAbsent(v); }

void WritePlpBytes(ByteWriter& out, const char* data, size_t size) {
    out.U64(size);
    if (size) {
        out.U32(uint32_t(size));
        out.Raw(data, size);
    }
    out.U32(0);
}

}  // namespace

bool TypeInfo::IsPlp() const {
    if (Type == Xml)
        return true;
    return MaxLength == 0xFFFF && (Type == BigVarBinary || Type == BigVarChar || Type == NVarChar || Type == Udt);
}

bool TypeInfo::IsText() const {
    return Type == BigVarChar || Type == BigChar || Type == NVarChar || Type == NChar || Type == Text ||
           Type == NText || Type == Xml;
}

bool TypeInfo::IsUnicode() const { return Type == NVarChar || Type == NChar || Type == NText || Type == Xml; }

bool TypeInfo::IsLong() const { return Type == Text || Type == NText || Type == Image; }

TypeInfo ReadTypeInfo(ByteSource& in) {
    TypeInfo t;
    t.Type = in.U8();
    switch (t.Type) {
    case Null: t.MaxLength = 0; break;
    case Int1:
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
    case DateTimeN: t.MaxLength = in.U8(); break;
    case DecimalLegacy:
    case NumericLegacy:
    case DecimalN:
    case NumericN:
        t.MaxLength = in.U8();
        t.Precision = in.U8();
        t.Scale = in.U8();
        if (t.Precision < 1 || t.Precision > 38 || t.Scale > t.Precision)
            ThrowProtocol(QStringLiteral("a decimal type of precision %1 and scale %2").arg(t.Precision).arg(t.Scale));
        break;
    case DateN: t.MaxLength = 3; break;
    case TimeN:
    case DateTime2N:
    case DateTimeOffsetN:
        t.Scale = in.U8();
        if (t.Scale > 7)
            ThrowProtocol(QStringLiteral("a time scale above 7"));
        break;
    case BigVarBinary:
    case BigBinary: t.MaxLength = in.U16(); break;
    case BigVarChar:
    case BigChar:
    case NVarChar:
    case NChar:
        t.MaxLength = in.U16();
        t.Collation = ReadCollation(in);
        break;
    case Xml:
        t.MaxLength = 0xFFFF;
        if (in.U8()) {
            in.BVarChar();
            in.BVarChar();
            in.UsVarChar();
        }
        break;
    case Udt:
        t.MaxLength = in.U16();
        in.BVarChar();
        in.BVarChar();
        t.UdtName = in.BVarChar();
        in.UsVarChar();
        break;
    case Text:
    case NText:
        t.MaxLength = in.U32();
        t.Collation = ReadCollation(in);
        break;
    case Image:
    case SsVariant: t.MaxLength = in.U32(); break;
    default: ThrowProtocol(QStringLiteral("a column of type 0x%1").arg(t.Type, 2, 16, QLatin1Char('0')));
    }
    return t;
}

void WriteTypeInfo(ByteWriter& out, const TypeInfo& t) {
    out.U8(t.Type);
    switch (t.Type) {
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
    case DateN: break;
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
        out.U8(uint8_t(DecimalLength(t.Precision)));
        out.U8(t.Precision);
        out.U8(t.Scale);
        break;
    case TimeN:
    case DateTime2N:
    case DateTimeOffsetN: out.U8(t.Scale); break;
    case BigVarBinary:
    case BigBinary: out.U16(uint16_t(t.MaxLength)); break;
    case BigVarChar:
    case BigChar:
    case NVarChar:
    case NChar:
        out.U16(uint16_t(t.MaxLength));
        out.U32(t.Collation.Info);
        out.U8(t.Collation.SortId);
        break;
    case Xml: out.U8(0); break;
    case Udt: out.U16(uint16_t(t.MaxLength)); break;  // only as a bulk column; see SqlBulkCopy
    case Text:
    case NText:
        out.U32(t.MaxLength);
        out.U32(t.Collation.Info);
        out.U8(t.Collation.SortId);
        break;
    case Image:
    case SsVariant: out.U32(t.MaxLength); break;
    default: ThrowProtocol(QStringLiteral("a type 0x%1 to send").arg(t.Type, 2, 16, QLatin1Char('0')));
    }
}

ColumnMetadata ReadColumn(ByteSource& in) {
    ColumnMetadata c;
    c.UserType = in.U32();
    c.Flags = in.U16();
    c.Type = ReadTypeInfo(in);
    if (c.Type.IsLong()) {
        int parts = in.U8();
        for (int i = 0; i < parts; ++i)
            c.TableName << in.UsVarChar();
    }
    c.Name = in.BVarChar();
    return c;
}

QString TypeName(const TypeInfo& t, uint32_t userType) {
    switch (t.Type) {
    case Int1: return QStringLiteral("tinyint");
    case Int2: return QStringLiteral("smallint");
    case Int4: return QStringLiteral("int");
    case Int8: return QStringLiteral("bigint");
    case IntN:
        return t.MaxLength == 1   ? QStringLiteral("tinyint")
               : t.MaxLength == 2 ? QStringLiteral("smallint")
               : t.MaxLength == 4 ? QStringLiteral("int")
                                  : QStringLiteral("bigint");
    case Bit:
    case BitN: return QStringLiteral("bit");
    case Flt4: return QStringLiteral("real");
    case Flt8: return QStringLiteral("float");
    case FltN: return t.MaxLength == 4 ? QStringLiteral("real") : QStringLiteral("float");
    case Money: return QStringLiteral("money");
    case Money4: return QStringLiteral("smallmoney");
    case MoneyN: return t.MaxLength == 4 ? QStringLiteral("smallmoney") : QStringLiteral("money");
    case DateTime8: return QStringLiteral("datetime");
    case DateTim4: return QStringLiteral("smalldatetime");
    case DateTimeN: return t.MaxLength == 4 ? QStringLiteral("smalldatetime") : QStringLiteral("datetime");
    case DecimalLegacy:
    case DecimalN: return QStringLiteral("decimal");
    case NumericLegacy:
    case NumericN: return QStringLiteral("numeric");
    case GuidN: return QStringLiteral("uniqueidentifier");
    case DateN: return QStringLiteral("date");
    case TimeN: return QStringLiteral("time");
    case DateTime2N: return QStringLiteral("datetime2");
    case DateTimeOffsetN: return QStringLiteral("datetimeoffset");
    case BigVarChar: return QStringLiteral("varchar");
    case BigChar: return QStringLiteral("char");
    case NVarChar: return QStringLiteral("nvarchar");
    case NChar: return QStringLiteral("nchar");
    case BigVarBinary: return QStringLiteral("varbinary");
    case BigBinary: return userType == TimestampUserType ? QStringLiteral("timestamp") : QStringLiteral("binary");
    case Text: return QStringLiteral("text");
    case NText: return QStringLiteral("ntext");
    case Image: return QStringLiteral("image");
    case Xml: return QStringLiteral("xml");
    case Udt: return t.UdtName;
    case SsVariant: return QStringLiteral("sql_variant");
    default: return QStringLiteral("null");
    }
}

QString TypeDeclaration(const TypeInfo& t, uint32_t userType) {
    const QString name = TypeName(t, userType);
    auto length = [&](uint32_t units) {
        return t.MaxLength == 0xFFFF ? name + QStringLiteral("(max)") : name + QStringLiteral("(%1)").arg(units);
    };
    switch (t.Type) {
    case DecimalLegacy:
    case DecimalN:
    case NumericLegacy:
    case NumericN: return name + QStringLiteral("(%1,%2)").arg(t.Precision).arg(t.Scale);
    case TimeN:
    case DateTime2N:
    case DateTimeOffsetN: return name + QStringLiteral("(%1)").arg(t.Scale);
    case BigVarChar:
    case BigChar:
    case BigVarBinary: return length(t.MaxLength);
    case BigBinary: return userType == TimestampUserType ? name : length(t.MaxLength);
    case NVarChar:
    case NChar: return length(t.MaxLength / 2);
    case Udt: return QStringLiteral("varbinary(max)");
    default: return name;
    }
}

RowValue ReadValue(ByteSource& in, const TypeInfo& t, TextCodecs& codecs) {
    switch (t.Type) {
    case Null: return DbNull{};
    case Int1: return in.U8();
    case Int2: return in.I16();
    case Int4: return in.I32();
    case Int8: return in.I64();
    case Bit: return in.U8() != 0;
    case Flt4: return in.F32();
    case Flt8: return in.F64();
    case Money: return ReadMoneyOfLength(in, 8);
    case Money4: return ReadMoneyOfLength(in, 4);
    case DateTime8: return ReadDateTimeOfLength(in, 8);
    case DateTim4: return ReadDateTimeOfLength(in, 4);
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
    case DateTimeOffsetN: {
        int len = in.U8();
        if (len == 0)
            return DbNull{};
        switch (t.Type) {
        case IntN: return ReadIntOfLength(in, len);
        case BitN:
            if (len != 1)
                ThrowProtocol(QStringLiteral("a bit of %1 bytes").arg(len));
            return in.U8() != 0;
        case FltN: return ReadFloatOfLength(in, len);
        case MoneyN: return ReadMoneyOfLength(in, len);
        case DateTimeN: return ReadDateTimeOfLength(in, len);
        case GuidN: {
            if (len != 16)
                ThrowProtocol(QStringLiteral("a uniqueidentifier of %1 bytes").arg(len));
            std::array<uint8_t, 16> g;
            in.Read(g.data(), 16);
            return Platform::Guid(g);
        }
        case DateN:
            if (len != 3)
                ThrowProtocol(QStringLiteral("a date of %1 bytes").arg(len));
            return DateTime(ReadDateDays(in) * TimeSpan::TicksPerDay);
        case TimeN: return TimeSpan(ReadTimeTicks(in, t.Scale, len));
        case DateTime2N: {
            int64_t ticks = ReadTimeTicks(in, t.Scale, len - 3);
            return DateTime(ReadDateDays(in) * TimeSpan::TicksPerDay + ticks);
        }
        case DateTimeOffsetN: {
            int64_t ticks = ReadTimeTicks(in, t.Scale, len - 5);
            int64_t days = ReadDateDays(in);
            int offset = in.I16();
            if (offset < -840 || offset > 840)
                ThrowProtocol(QStringLiteral("an offset beyond 14 hours"));
            return DateTimeOffset::FromUtc(DateTime(days * TimeSpan::TicksPerDay + ticks),
                                           TimeSpan(int64_t(offset) * TimeSpan::TicksPerMinute));
        }
        default: return ReadDecimalBody(in, len, t.Scale);
        }
    }
    case BigVarBinary:
    case BigBinary:
    case BigVarChar:
    case BigChar:
    case NVarChar:
    case NChar:
    case Udt:
    case Xml: {
        QByteArray bytes;
        if (t.IsPlp()) {
            bool isNull = false;
            bytes = ReadPlp(in, isNull);
            if (isNull)
                return DbNull{};
        } else {
            uint16_t len = in.U16();
            if (len == 0xFFFF)
                return DbNull{};
            if (t.IsUnicode()) {
                if (len % 2)
                    ThrowProtocol(QStringLiteral("Unicode text of an odd number of bytes"));
                return in.Utf16(len / 2u);
            }
            bytes = in.Bytes(len);
        }
        if (t.IsText())
            return DecodeText(bytes, t, codecs);
        return bytes;
    }
    case Text:
    case NText:
    case Image: {
        uint8_t pointer = in.U8();
        if (pointer == 0)
            return DbNull{};
        in.Skip(size_t(pointer) + 8);
        uint32_t len = in.U32();
        QByteArray bytes = in.Bytes(len);
        if (t.IsText())
            return DecodeText(bytes, t, codecs);
        return bytes;
    }
    case SsVariant: return ReadVariant(in, codecs);
    default: ThrowProtocol(QStringLiteral("a value of type 0x%1").arg(t.Type, 2, 16, QLatin1Char('0')));
    }
}

void SkipValue(ByteSource& in, const TypeInfo& t) {
    switch (t.Type) {
    case Null: return;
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
    case DateTim4: in.Skip(t.MaxLength); return;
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
    case DateTimeOffsetN: in.Skip(in.U8()); return;
    case Text:
    case NText:
    case Image: {
        uint8_t pointer = in.U8();
        if (pointer == 0)
            return;
        in.Skip(size_t(pointer) + 8);
        in.Skip(in.U32());
        return;
    }
    case SsVariant: in.Skip(in.U32()); return;
    default:
        if (t.IsPlp()) {
            if (in.U64() == PlpNull)
                return;
            for (uint32_t chunk = in.U32(); chunk; chunk = in.U32())
                in.Skip(chunk);
            return;
        }
        if (uint16_t len = in.U16(); len != 0xFFFF)
            in.Skip(len);
        return;
    }
}

void WriteValue(ByteWriter& out, const TypeInfo& t, const RowValue& v, TextCodecs& codecs, const QString& what) {
    const bool isNull = IsNullish(v);
    // SQL Server keeps no NaN or infinity: sent, they are refused or stored
    // as something else, whatever the column's type.
    if ((KindOf(v) == RowValueKind::Double && !std::isfinite(std::get<double>(v))) ||
        (KindOf(v) == RowValueKind::Single && !std::isfinite(std::get<float>(v))))
        ThrowValue(what, QStringLiteral("is not a finite number (NaN or infinity), which SQL Server can not store"));
    auto wrongKind = [&]() -> void {
        ThrowValue(what, QStringLiteral("is a %1, which a %2 column can not take").arg(KindText(v), TypeName(t)));
    };
    switch (t.Type) {
    case IntN:
    case BitN:
    case FltN:
    case MoneyN:
    case DateTimeN:
    case GuidN:
    case DecimalN:
    case NumericN:
    case DateN:
    case TimeN:
    case DateTime2N:
    case DateTimeOffsetN:
        if (isNull) {
            out.U8(0);
            return;
        }
        break;
    default: break;
    }
    switch (t.Type) {
    case IntN: {
        auto i = AsInteger(v);
        if (!i)
            wrongKind();
        const int64_t lo[] = {0, 0, INT16_MIN, 0, INT32_MIN, 0, 0, 0, INT64_MIN};
        const int64_t hi[] = {0, 255, INT16_MAX, 0, INT32_MAX, 0, 0, 0, INT64_MAX};
        int len = int(t.MaxLength);
        if (len != 1 && len != 2 && len != 4 && len != 8)
            ThrowProtocol(QStringLiteral("an integer type of %1 bytes").arg(len));
        if (*i < lo[len] || *i > hi[len])
            ThrowValue(what, QStringLiteral("(%1) is outside the range of %2").arg(*i).arg(TypeName(t)));
        out.U8(uint8_t(len));
        WriteUnsigned(out, uint64_t(*i), len);
        return;
    }
    case BitN: {
        auto i = AsInteger(v);
        if (!i || (KindOf(v) != RowValueKind::Flag && *i != 0 && *i != 1))
            wrongKind();
        out.U8(1);
        out.U8(*i ? 1 : 0);
        return;
    }
    case FltN: {
        auto d = AsDouble(v);
        if (!d)
            wrongKind();
        if (t.MaxLength == 4) {
            float f = KindOf(v) == RowValueKind::Single ? std::get<float>(v) : float(*d);
            if (std::isinf(f) && !std::isinf(*d))
                ThrowValue(what, QStringLiteral("is outside the range of real"));
            out.U8(4);
            out.F32(f);
        } else {
            out.U8(8);
            out.F64(*d);
        }
        return;
    }
    case MoneyN: {
        auto d = AsDecimal(v);
        if (!d)
            wrongKind();
        auto mag = ScaledMagnitude(*d, 19, 4);
        const bool neg = d->IsNegative();
        const u128 limit =
            t.MaxLength == 4 ? (neg ? 2147483648u : 2147483647u) : (neg ? (u128)1 << 63 : ((u128)1 << 63) - 1);
        if (!mag || *mag > limit)
            ThrowValue(what, QStringLiteral("(%1) is outside the range of %2").arg(d->ToString(), TypeName(t)));
        int64_t units = neg ? int64_t(0 - uint64_t(*mag)) : int64_t(uint64_t(*mag));
        if (t.MaxLength == 4) {
            out.U8(4);
            out.I32(int32_t(units));
        } else {
            out.U8(8);
            out.I32(int32_t(units >> 32));
            out.U32(uint32_t(units));
        }
        return;
    }
    case DateTimeN: {
        if (KindOf(v) != RowValueKind::DateTime)
            wrongKind();
        const DateTime d = std::get<DateTime>(v);
        int64_t days = d.Ticks() / TimeSpan::TicksPerDay - Dates::DaysTo1900;
        int64_t tod = d.Ticks() % TimeSpan::TicksPerDay;
        if (t.MaxLength == 4) {
            // As SQL Server rounds: 29.998 seconds down, 29.999 seconds up.
            int64_t minutes =
                (tod + TimeSpan::TicksPerMinute / 2 + TimeSpan::TicksPerMillisecond) / TimeSpan::TicksPerMinute;
            if (minutes >= 1440) {
                minutes = 0;
                ++days;
            }
            if (days < 0 || days > 65535)
                ThrowValue(what, QStringLiteral("is outside the range of smalldatetime (1900-01-01 to 2079-06-06)"));
            out.U8(4);
            out.U16(uint16_t(days));
            out.U16(uint16_t(minutes));
        } else {
            int64_t units = (tod * 3 + 50000) / 100000;  // nearest 1/300 second
            if (units >= 300LL * 86400) {
                units = 0;
                ++days;
            }
            if (d.Year() < 1753 || days > 2958463)
                ThrowValue(what, QStringLiteral("is outside the range of datetime (1753-01-01 to 9999-12-31)"));
            out.U8(8);
            out.I32(int32_t(days));
            out.U32(uint32_t(units));
        }
        return;
    }
    case GuidN:
        if (KindOf(v) != RowValueKind::Guid)
            wrongKind();
        out.U8(16);
        out.Raw(std::get<Platform::Guid>(v).Bytes().data(), 16);
        return;
    case DecimalN:
    case NumericN: {
        auto d = AsDecimal(v);
        if (!d)
            wrongKind();
        WriteDecimalBody(out, *d, t.Precision, t.Scale, what);
        return;
    }
    case DateN: {
        if (KindOf(v) != RowValueKind::DateTime)
            wrongKind();
        out.U8(3);
        WriteDate3(out, std::get<DateTime>(v).Ticks() / TimeSpan::TicksPerDay);
        return;
    }
    case TimeN: {
        if (KindOf(v) != RowValueKind::TimeSpan)
            wrongKind();
        int64_t ticks = std::get<TimeSpan>(v).Ticks();
        if (ticks < 0 || ticks >= TimeSpan::TicksPerDay)
            ThrowValue(what, QStringLiteral("is not a time of day (00:00:00 to 23:59:59.9999999)"));
        ticks = RoundTicks(ticks, t.Scale);
        if (ticks >= TimeSpan::TicksPerDay)
            ThrowValue(what, QStringLiteral("rounds to 24:00 at the column's scale"));
        out.U8(uint8_t(TimeLength(t.Scale)));
        WriteTimeUnits(out, ticks, t.Scale);
        return;
    }
    case DateTime2N: {
        if (KindOf(v) != RowValueKind::DateTime)
            wrongKind();
        int64_t ticks = RoundedDateTicks(std::get<DateTime>(v), t.Scale, what);
        out.U8(uint8_t(TimeLength(t.Scale) + 3));
        WriteTimeUnits(out, ticks % TimeSpan::TicksPerDay, t.Scale);
        WriteDate3(out, ticks / TimeSpan::TicksPerDay);
        return;
    }
    case DateTimeOffsetN: {
        DateTimeOffset dto;
        if (KindOf(v) == RowValueKind::DateTimeOffset)
            dto = std::get<DateTimeOffset>(v);
        else if (KindOf(v) == RowValueKind::DateTime)
            dto = DateTimeOffset(std::get<DateTime>(v), TimeSpan());
        else
            wrongKind();
        int64_t ticks = RoundedDateTicks(dto.UtcDateTime(), t.Scale, what);
        out.U8(uint8_t(TimeLength(t.Scale) + 5));
        WriteTimeUnits(out, ticks % TimeSpan::TicksPerDay, t.Scale);
        WriteDate3(out, ticks / TimeSpan::TicksPerDay);
        out.I16(int16_t(dto.OffsetMinutes()));
        return;
    }
    case BigVarChar:
    case BigChar:
    case NVarChar:
    case NChar:
    case Xml:
    case BigVarBinary:
    case BigBinary:
    case Udt: {
        QByteArray bytes;
        if (!isNull) {
            if (t.IsText()) {
                if (KindOf(v) != RowValueKind::Text)
                    wrongKind();
                const QString& s = std::get<QString>(v);
                bytes = t.IsUnicode() ? QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2)
                                      : codecs.For(t.Collation).Encode(s);
            } else {
                if (KindOf(v) != RowValueKind::Bytes)
                    wrongKind();
                bytes = std::get<QByteArray>(v);
            }
        }
        if (t.IsPlp()) {
            if (isNull)
                out.U64(PlpNull);
            else
                WritePlpBytes(out, bytes.constData(), size_t(bytes.size()));
            return;
        }
        if (isNull) {
            out.U16(0xFFFF);
            return;
        }
        if (uint32_t(bytes.size()) > t.MaxLength)
            ThrowValue(what, QStringLiteral("is %1 bytes long, longer than the column's %2 bytes")
                                 .arg(bytes.size())
                                 .arg(t.MaxLength));
        if ((t.Type == BigChar || t.Type == NChar || t.Type == BigBinary) && uint32_t(bytes.size()) < t.MaxLength) {
            // Fixed-length columns are padded as the server pads them.
            char pad = t.Type == BigBinary ? '\0' : ' ';
            if (t.Type == NChar) {
                while (uint32_t(bytes.size()) < t.MaxLength)
                    bytes.append(" ", 1).append('\0');
            } else {
                bytes.append(qsizetype(t.MaxLength) - bytes.size(), pad);
            }
        }
        out.U16(uint16_t(bytes.size()));
        out.Raw(bytes);
        return;
    }
    case Text:
    case NText:
    case Image: {
        if (isNull) {
            out.U8(0);
            return;
        }
        QByteArray bytes;
        if (t.Type == Image) {
            if (KindOf(v) != RowValueKind::Bytes)
                wrongKind();
            bytes = std::get<QByteArray>(v);
        } else {
            if (KindOf(v) != RowValueKind::Text)
                wrongKind();
            const QString& s = std::get<QString>(v);
            bytes = t.Type == NText ? QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2)
                                    : codecs.For(t.Collation).Encode(s);
        }
        // A dummy text pointer and time stamp precede the length in a row.
        out.U8(16);
        for (int i = 0; i < 24; ++i)
            out.U8(0xFF);
        out.U32(uint32_t(bytes.size()));
        out.Raw(bytes);
        return;
    }
    case SsVariant: {
        if (isNull) {
            out.U32(0);
            return;
        }
        TypeInfo base = ParameterType(v, Collation::Default());
        if (base.IsPlp() || base.Type == NVarChar) {
            base.Type = NVarChar;
            base.MaxLength = 8000;
        }
        if (base.Type == BigVarBinary)
            base.MaxLength = 8000;
        ByteWriter body;
        WriteValue(body, base, v, codecs, what);
        // body holds the value with its own length prefix; a variant carries
        // type and properties in its place.
        ByteWriter props;
        switch (base.Type) {
        case DecimalN:
            props.U8(base.Precision);
            props.U8(base.Scale);
            break;
        case TimeN:
        case DateTime2N:
        case DateTimeOffsetN: props.U8(base.Scale); break;
        case NVarChar:
            props.U32(base.Collation.Info);
            props.U8(base.Collation.SortId);
            props.U16(uint16_t(base.MaxLength));
            break;
        case BigVarBinary: props.U16(uint16_t(base.MaxLength)); break;
        default: break;
        }
        size_t prefix = (base.Type == NVarChar || base.Type == BigVarBinary) ? 2 : 1;
        uint8_t baseType = base.Type;
        switch (base.Type) {  // variants use the fixed type bytes
        case IntN:
            baseType = base.MaxLength == 1 ? Int1 : base.MaxLength == 2 ? Int2 : base.MaxLength == 4 ? Int4 : Int8;
            break;
        case BitN: baseType = Bit; break;
        case FltN: baseType = base.MaxLength == 4 ? Flt4 : Flt8; break;
        default: break;
        }
        size_t dataLen = body.Size() - prefix;
        if (dataLen > 8000)
            ThrowValue(what, QStringLiteral("is too long for a sql_variant column (8000 bytes)"));
        out.U32(uint32_t(2 + props.Size() + dataLen));
        out.U8(baseType);
        out.U8(uint8_t(props.Size()));
        out.Raw(props.Bytes().data(), props.Size());
        out.Raw(body.Bytes().data() + prefix, dataLen);
        return;
    }
    default: ThrowValue(what, QStringLiteral("can not be written to a column of type %1").arg(TypeName(t)));
    }
}

TypeInfo ParameterType(const RowValue& v, const Tds::Collation& collation) {
    TypeInfo t;
    switch (KindOf(v)) {
    case RowValueKind::Flag:
        t.Type = BitN;
        t.MaxLength = 1;
        break;
    case RowValueKind::Byte:
        t.Type = IntN;
        t.MaxLength = 1;
        break;
    case RowValueKind::Int16:
        t.Type = IntN;
        t.MaxLength = 2;
        break;
    case RowValueKind::Int32:
        t.Type = IntN;
        t.MaxLength = 4;
        break;
    case RowValueKind::Int64:
        t.Type = IntN;
        t.MaxLength = 8;
        break;
    case RowValueKind::Decimal:
        t.Type = DecimalN;
        t.Precision = 38;
        t.Scale = uint8_t(std::get<Decimal>(v).Scale());
        t.MaxLength = 17;
        break;
    case RowValueKind::Single:
        t.Type = FltN;
        t.MaxLength = 4;
        break;
    case RowValueKind::Double:
        t.Type = FltN;
        t.MaxLength = 8;
        break;
    case RowValueKind::Bytes:
        t.Type = BigVarBinary;
        t.MaxLength = std::get<QByteArray>(v).size() > 8000 ? 0xFFFF : 8000;
        break;
    case RowValueKind::DateTime:
        t.Type = DateTime2N;
        t.Scale = 7;
        break;
    case RowValueKind::DateTimeOffset:
        t.Type = DateTimeOffsetN;
        t.Scale = 7;
        break;
    case RowValueKind::TimeSpan:
        t.Type = TimeN;
        t.Scale = 7;
        break;
    case RowValueKind::Guid:
        t.Type = GuidN;
        t.MaxLength = 16;
        break;
    case RowValueKind::Text:
        t.Type = NVarChar;
        t.MaxLength = std::get<QString>(v).size() > 4000 ? 0xFFFF : 8000;
        t.Collation = collation;
        break;
    default:
        t.Type = NVarChar;
        t.MaxLength = 8000;
        t.Collation = collation;
        break;
    }
    return t;
}

}  // namespace Vantrel::Platform::Tds
