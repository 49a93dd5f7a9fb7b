#include "tests/support/tds-peer/Wire.h"

#include <iconv.h>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <string>

namespace Vantrel::Testing::TdsPeer::Wire {

using Platform::DateTime;
using Platform::DateTimeOffset;
using Platform::DbNull;
using Platform::Decimal;
using Platform::Guid;
using Platform::TimeSpan;

__extension__ typedef unsigned __int128 U128;

namespace {

constexpr int64_t DaysTo1900 = 693595;  // 0001-01-01 .. 1900-01-01
constexpr uint64_t PlpNull = 0xFFFFFFFFFFFFFFFFull;
constexpr uint64_t PlpUnknown = 0xFFFFFFFFFFFFFFFEull;

enum : uint8_t {
    TImage = 0x22,
    TText = 0x23,
    TGuid = 0x24,
    TIntN = 0x26,
    TDateN = 0x28,
    TTimeN = 0x29,
    TDateTime2N = 0x2A,
    TDateTimeOffsetN = 0x2B,
    TInt1 = 0x30,
    TBit = 0x32,
    TInt2 = 0x34,
    TInt4 = 0x38,
    TDateTim4 = 0x3A,
    TFlt4 = 0x3B,
    TMoney = 0x3C,
    TDateTime = 0x3D,
    TFlt8 = 0x3E,
    TVariant = 0x62,
    TNText = 0x63,
    TBitN = 0x68,
    TDecimalN = 0x6A,
    TNumericN = 0x6C,
    TFltN = 0x6D,
    TMoneyN = 0x6E,
    TDateTimN = 0x6F,
    TMoney4 = 0x7A,
    TInt8 = 0x7F,
    TBigVarBin = 0xA5,
    TBigVarChr = 0xA7,
    TBigBinary = 0xAD,
    TBigChar = 0xAF,
    TNVarChar = 0xE7,
    TNChar = 0xEF,
    TXml = 0xF1,
    // Legacy short forms a client may still send.
    TVarBinary = 0x25,
    TVarChar = 0x27,
    TBinary = 0x2D,
    TChar = 0x2F,
    TDecimal = 0x37,
    TNumeric = 0x3F,
};

[[noreturn]] void Bad(const std::string& what) { throw ProtocolError(what); }

[[noreturn]] void WrongValue(const Column& c, const RowValue& v) {
    throw std::invalid_argument("The value " + Platform::DebugString(v).toStdString() + " does not fit column '" +
                                c.Name.toStdString() + "'; give a value of the column's type.");
}

template <class T>
const T& As(const Column& c, const RowValue& v) {
    if (auto p = std::get_if<T>(&v))
        return *p;
    WrongValue(c, v);
}

bool IsMax(const Column& c) {
    switch (c.Type) {
    case SqlType::VarChar:
    case SqlType::NVarChar:
    case SqlType::VarBinary: return c.Length == Column::Max;
    default: return false;
    }
}

int DecimalBytes(int precision) {
    if (precision <= 9)
        return 4;
    if (precision <= 19)
        return 8;
    if (precision <= 28)
        return 12;
    return 16;
}

U128 Pow10(int n) {
    U128 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// Coefficient of `d` brought to `scale`, rounding half away from zero.
U128 Rescale(const Decimal& d, int scale) {
    U128 c = (U128(d.Hi()) << 64) | (U128(d.Mid()) << 32) | U128(d.Lo());
    if (d.Scale() < scale)
        return c * Pow10(scale - d.Scale());
    if (d.Scale() > scale) {
        U128 div = Pow10(d.Scale() - scale);
        U128 q = c / div, rem = c % div;
        if (rem * 2 >= div)
            ++q;
        return q;
    }
    return c;
}

Decimal FromCoefficient(bool negative, U128 c, int scale) {
    while ((c >> 96) != 0 && scale > 0) {
        U128 q = c / 10, rem = c % 10;
        c = q + (rem >= 5 ? 1 : 0);
        --scale;
    }
    if ((c >> 96) != 0)
        Bad("A decimal value is beyond 28 digits.");
    return Decimal::FromParts(negative && c != 0, uint32_t(c), uint32_t(c >> 32), uint32_t(c >> 64), scale);
}

int TimeBytes(int scale) { return scale <= 2 ? 3 : scale <= 4 ? 4 : 5; }

void WriteLe(Writer& w, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        w.U8(uint8_t(v >> (8 * i)));
}

uint64_t ReadLe(Reader& r, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint64_t(r.U8()) << (8 * i);
    return v;
}

uint64_t TimeUnits(int64_t ticksOfDay, int scale) { return uint64_t(ticksOfDay) / uint64_t(Pow10(7 - scale)); }

int64_t TicksOfUnits(uint64_t units, int scale) { return int64_t(units * uint64_t(Pow10(7 - scale))); }

void WriteDate(Writer& w, int64_t ticks) { WriteLe(w, uint64_t(ticks / TimeSpan::TicksPerDay), 3); }

void WriteTime(Writer& w, int64_t ticksOfDay, int scale) { WriteLe(w, TimeUnits(ticksOfDay, scale), TimeBytes(scale)); }

int64_t ReadDateTicks(Reader& r) { return int64_t(ReadLe(r, 3)) * TimeSpan::TicksPerDay; }

int64_t ReadTimeTicks(Reader& r, int scale) {
    int64_t t = TicksOfUnits(ReadLe(r, TimeBytes(scale)), scale);
    if (t >= TimeSpan::TicksPerDay)
        Bad("A time value is beyond one day.");
    return t;
}

void WriteDateTime(Writer& w, const DateTime& v) {
    int64_t days = v.Ticks() / TimeSpan::TicksPerDay - DaysTo1900;
    int64_t tod = v.Ticks() % TimeSpan::TicksPerDay;
    int64_t t300 = (tod * 3 + 50000) / 100000;
    if (t300 >= 300LL * 86400) {
        ++days;
        t300 = 0;
    }
    w.U32(uint32_t(int32_t(days)));
    w.U32(uint32_t(t300));
}

DateTime ReadDateTime(Reader& r) {
    int32_t days = int32_t(r.U32());
    uint32_t t300 = r.U32();
    int64_t ms = (int64_t(t300) * 20 + 3) / 6;
    return DateTime((days + DaysTo1900) * TimeSpan::TicksPerDay + ms * TimeSpan::TicksPerMillisecond);
}

void WriteSmallDateTime(Writer& w, const DateTime& v) {
    int64_t days = v.Ticks() / TimeSpan::TicksPerDay - DaysTo1900;
    int64_t tod = v.Ticks() % TimeSpan::TicksPerDay;
    int64_t minutes = (tod + 30 * TimeSpan::TicksPerSecond) / TimeSpan::TicksPerMinute;
    if (minutes >= 1440) {
        ++days;
        minutes = 0;
    }
    w.U16(uint16_t(days));
    w.U16(uint16_t(minutes));
}

DateTime ReadSmallDateTime(Reader& r) {
    uint16_t days = r.U16();
    uint16_t minutes = r.U16();
    return DateTime((days + DaysTo1900) * TimeSpan::TicksPerDay + minutes * TimeSpan::TicksPerMinute);
}

int64_t MoneyUnits(const Column& c, const Decimal& d) {
    U128 u = Rescale(d, 4);
    if (u > U128(INT64_MAX))
        WrongValue(c, d);
    return d.IsNegative() ? -int64_t(u) : int64_t(u);
}

Decimal MoneyOf(int64_t units) {
    bool neg = units < 0;
    U128 c = neg ? U128(-(units + 1)) + 1 : U128(units);
    return FromCoefficient(neg, c, 4);
}

void WriteMoney8(Writer& w, int64_t units) {
    w.U32(uint32_t(uint64_t(units) >> 32));
    w.U32(uint32_t(uint64_t(units)));
}

int64_t ReadMoney8(Reader& r) {
    uint64_t hi = r.U32();
    uint64_t lo = r.U32();
    return int64_t((hi << 32) | lo);
}

void WriteDecimalData(Writer& w, const Decimal& d, int precision, int scale) {
    U128 c = Rescale(d, scale);
    int n = DecimalBytes(precision);
    w.U8(d.IsNegative() ? 0 : 1);
    for (int i = 0; i < n; ++i)
        w.U8(uint8_t(c >> (8 * i)));
}

Decimal ReadDecimalData(Reader& r, int bytes, int scale) {
    bool positive = r.U8() != 0;
    U128 c = 0;
    for (int i = 0; i < bytes - 1; ++i) {
        uint8_t b = r.U8();
        if (i < 16)
            c |= U128(b) << (8 * i);
    }
    return FromCoefficient(!positive, c, scale);
}

void WritePlp(Writer& w, const QByteArray& body) {
    w.U64(uint64_t(body.size()));
    constexpr qsizetype Chunk = 8000;
    for (qsizetype at = 0; at < body.size(); at += Chunk) {
        qsizetype n = std::min(Chunk, body.size() - at);
        w.U32(uint32_t(n));
        w.Bytes(body.mid(at, n));
    }
    w.U32(0);
}

// Returns false for NULL.
bool ReadPlp(Reader& r, QByteArray& out) {
    uint64_t total = r.U64();
    if (total == PlpNull)
        return false;
    out.clear();
    for (;;) {
        uint32_t n = r.U32();
        if (n == 0)
            break;
        out.append(r.Bytes(n));
    }
    if (total != PlpUnknown && uint64_t(out.size()) != total)
        Bad("A PLP value's length does not match its chunks.");
    return true;
}

QByteArray TextBytes(const Column& c, const RowValue& v) {
    const QString& s = As<QString>(c, v);
    switch (c.Type) {
    case SqlType::NChar:
    case SqlType::NVarChar:
    case SqlType::NText:
    case SqlType::Xml: return ToUtf16(s);
    default: return EncodeText(s, c.CodePage);
    }
}

QByteArray PadTo(QByteArray b, int length, char fill) {
    if (b.size() < length)
        b.append(QByteArray(length - b.size(), fill));
    return b;
}

}  // namespace

// ---- Writer / Reader ----------------------------------------------------

void Writer::U16(uint16_t v) {
    U8(uint8_t(v));
    U8(uint8_t(v >> 8));
}
void Writer::U16BE(uint16_t v) {
    U8(uint8_t(v >> 8));
    U8(uint8_t(v));
}
void Writer::U32(uint32_t v) {
    U16(uint16_t(v));
    U16(uint16_t(v >> 16));
}
void Writer::U32BE(uint32_t v) {
    U16BE(uint16_t(v >> 16));
    U16BE(uint16_t(v));
}
void Writer::U64(uint64_t v) {
    U32(uint32_t(v));
    U32(uint32_t(v >> 32));
}
void Writer::Utf16(const QString& s) { data.append(ToUtf16(s)); }
void Writer::BVarChar(const QString& s) {
    U8(uint8_t(s.size()));
    Utf16(s);
}
void Writer::UsVarChar(const QString& s) {
    U16(uint16_t(s.size()));
    Utf16(s);
}
void Writer::BVarByte(const QByteArray& b) {
    U8(uint8_t(b.size()));
    Bytes(b);
}
void Writer::PatchU16(int at, uint16_t v) {
    data[at] = char(v);
    data[at + 1] = char(v >> 8);
}
void Writer::PatchU32(int at, uint32_t v) {
    PatchU16(at, uint16_t(v));
    PatchU16(at + 2, uint16_t(v >> 16));
}

void Reader::Short() { throw Truncated("A message from the client ended early."); }
uint8_t Reader::Peek() const {
    Need(1);
    return uint8_t(d_[pos_]);
}
uint16_t Reader::U16() {
    uint16_t lo = U8();
    return uint16_t(lo | (uint16_t(U8()) << 8));
}
uint16_t Reader::U16BE() {
    uint16_t hi = U8();
    return uint16_t((hi << 8) | U8());
}
uint32_t Reader::U32() {
    uint32_t lo = U16();
    return lo | (uint32_t(U16()) << 16);
}
uint64_t Reader::U64() {
    uint64_t lo = U32();
    return lo | (uint64_t(U32()) << 32);
}
QByteArray Reader::Bytes(qsizetype n) {
    Need(n);
    QByteArray b = d_.mid(pos_, n);
    pos_ += int(n);
    return b;
}
QString Reader::Utf16(qsizetype chars) { return FromUtf16(Bytes(chars * 2)); }
QString Reader::BVarChar() { return Utf16(U8()); }
QString Reader::UsVarChar() { return Utf16(U16()); }
QByteArray Reader::BVarByte() { return Bytes(U8()); }
void Reader::Seek(int pos) {
    if (pos < 0 || pos > d_.size())
        Bad("An offset in a message from the client is out of range.");
    pos_ = pos;
}

// ---- text -----------------------------------------------------------------

QByteArray ToUtf16(const QString& s) {
    QByteArray b;
    b.reserve(s.size() * 2);
    for (QChar ch : s) {
        b.append(char(ch.unicode() & 0xFF));
        b.append(char(ch.unicode() >> 8));
    }
    return b;
}

QString FromUtf16(const QByteArray& b) {
    QString s;
    s.reserve(b.size() / 2);
    for (qsizetype i = 0; i + 1 < b.size(); i += 2)
        s.append(QChar(char16_t(uint8_t(b[i]) | (uint8_t(b[i + 1]) << 8))));
    return s;
}

namespace {
const char* IconvName(int codePage) {
    switch (codePage) {
    case 1252: return "CP1252";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 874: return "CP874";
    case 65001: return "UTF-8";
    default:
        throw std::invalid_argument("Code page " + std::to_string(codePage) + " is not supported by the TDS peer.");
    }
}

QByteArray Convert(const QByteArray& in, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to + ".");
    QByteArray out;
    QByteArray src = in;
    char* inp = src.data();
    size_t inLeft = size_t(src.size());
    char buf[4096];
    while (inLeft > 0) {
        char* outp = buf;
        size_t outLeft = sizeof buf;
        size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        out.append(buf, qsizetype(sizeof buf - outLeft));
        if (rc == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // An unmappable or broken sequence: write '?' and skip one unit.
            out.append('?');
            size_t skip = std::strcmp(from, "UTF-16LE") == 0 ? 2 : 1;
            skip = std::min(skip, inLeft);
            inp += skip;
            inLeft -= skip;
        }
    }
    iconv_close(cd);
    return out;
}
}  // namespace

// ASCII reads the same in every code page the peer offers, so it skips iconv.
QByteArray EncodeText(const QString& s, int codePage) {
    const char* name = IconvName(codePage);
    if (std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return s.toLatin1();
    return Convert(ToUtf16(s), "UTF-16LE", name);
}

QString DecodeText(const QByteArray& b, int codePage) {
    const char* name = IconvName(codePage);
    if (std::all_of(b.begin(), b.end(), [](char c) { return uint8_t(c) < 0x80; }))
        return QString::fromLatin1(b);
    return FromUtf16(Convert(b, name, "UTF-16LE"));
}

QByteArray Collation(int codePage) {
    // LCID | flags (ignore case, kana and width) << 20, then the sort id.
    uint32_t lcid = 0x0409;
    uint8_t sortId = 52;  // SQL_Latin1_General_CP1_CI_AS
    if (codePage == 932) {
        lcid = 0x0411;  // Japanese_CI_AS
        sortId = 0;
    } else if (codePage != 1252) {
        throw std::invalid_argument("The TDS peer sends only code pages 1252 and 932.");
    }
    uint32_t info = lcid | (0xD0u << 16);
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char(info >> (8 * i)));
    b.append(char(sortId));
    return b;
}

int CodePageOfCollation(const QByteArray& c) {
    if (c.size() != 5)
        return 1252;
    uint32_t info = uint8_t(c[0]) | (uint32_t(uint8_t(c[1])) << 8) | (uint32_t(uint8_t(c[2])) << 16) |
                    (uint32_t(uint8_t(c[3])) << 24);
    uint8_t sortId = uint8_t(c[4]);
    if (info & (1u << 26))
        return 65001;  // UTF-8 collation
    if (sortId != 0) {
        switch (sortId) {
        case 30:
        case 31:
        case 32:
        case 33:
        case 34: return 437;
        case 40:
        case 41:
        case 42:
        case 43:
        case 44:
        case 49:
        case 55:
        case 56:
        case 57:
        case 58:
        case 59:
        case 60:
        case 61: return 850;
        case 80:
        case 81:
        case 82:
        case 83:
        case 84:
        case 85:
        case 86:
        case 87:
        case 88:
        case 89:
        case 90:
        case 91:
        case 92:
        case 93:
        case 94:
        case 95:
        case 96: return 1250;
        case 104:
        case 105:
        case 106:
        case 107:
        case 108: return 1251;
        case 112:
        case 113:
        case 114:
        case 120:
        case 121:
        case 122:
        case 124: return 1253;
        case 128:
        case 129:
        case 130: return 1254;
        case 136:
        case 137:
        case 138: return 1255;
        case 144:
        case 145:
        case 146: return 1256;
        case 152:
        case 153:
        case 154:
        case 155:
        case 156:
        case 157:
        case 158:
        case 159:
        case 160: return 1257;
        default: return 1252;
        }
    }
    switch (info & 0xFFFFF) {
    case 0x0411: return 932;
    case 0x0804:
    case 0x1004: return 936;
    case 0x0412: return 949;
    case 0x0404:
    case 0x0C04:
    case 0x1404: return 950;
    case 0x0405:
    case 0x0415:
    case 0x040E:
    case 0x041A:
    case 0x0418:
    case 0x041B:
    case 0x0424: return 1250;
    case 0x0419:
    case 0x0422:
    case 0x0402:
    case 0x042F: return 1251;
    case 0x0408: return 1253;
    case 0x041F: return 1254;
    case 0x040D: return 1255;
    case 0x0401:
    case 0x0429:
    case 0x0420: return 1256;
    case 0x0425:
    case 0x0426:
    case 0x0427: return 1257;
    case 0x042A: return 1258;
    case 0x041E: return 874;
    default: return 1252;
    }
}

// ---- metadata ---------------------------------------------------------------

bool IsNull(const RowValue& v) { return Platform::IsNullOrAbsent(v); }

uint8_t TypeCode(const Column& c) {
    bool fixed = !c.Nullable;
    switch (c.Type) {
    case SqlType::TinyInt: return fixed ? TInt1 : TIntN;
    case SqlType::SmallInt: return fixed ? TInt2 : TIntN;
    case SqlType::Int: return fixed ? TInt4 : TIntN;
    case SqlType::BigInt: return fixed ? TInt8 : TIntN;
    case SqlType::Bit: return fixed ? TBit : TBitN;
    case SqlType::Decimal: return TDecimalN;
    case SqlType::Numeric: return TNumericN;
    case SqlType::Money: return fixed ? TMoney : TMoneyN;
    case SqlType::SmallMoney: return fixed ? TMoney4 : TMoneyN;
    case SqlType::Float: return fixed ? TFlt8 : TFltN;
    case SqlType::Real: return fixed ? TFlt4 : TFltN;
    case SqlType::Date: return TDateN;
    case SqlType::Time: return TTimeN;
    case SqlType::DateTime: return fixed ? TDateTime : TDateTimN;
    case SqlType::DateTime2: return TDateTime2N;
    case SqlType::SmallDateTime: return fixed ? TDateTim4 : TDateTimN;
    case SqlType::DateTimeOffset: return TDateTimeOffsetN;
    case SqlType::Char: return TBigChar;
    case SqlType::VarChar: return TBigVarChr;
    case SqlType::Text: return TText;
    case SqlType::NChar: return TNChar;
    case SqlType::NVarChar: return TNVarChar;
    case SqlType::NText: return TNText;
    case SqlType::Binary: return TBigBinary;
    case SqlType::VarBinary: return TBigVarBin;
    case SqlType::Image: return TImage;
    case SqlType::UniqueIdentifier: return TGuid;
    case SqlType::Xml: return TXml;
    case SqlType::SqlVariant: return TVariant;
    case SqlType::RowVersion: return TBigBinary;
    }
    return TIntN;
}

uint32_t UserType(const Column& c) { return c.Type == SqlType::RowVersion ? 0x50 : 0; }

uint16_t ColumnFlags(const Column& c) {
    uint16_t f = 0;
    if (c.Nullable && c.Type != SqlType::RowVersion)
        f |= 0x01;
    if (c.Type != SqlType::RowVersion && !c.Identity)
        f |= 0x08;  // updatable
    if (c.Identity)
        f |= 0x10;
    if (c.Type == SqlType::RowVersion)
        f |= 0x20;  // computed
    return f;
}

namespace {
int FixedSize(const Column& c) {
    switch (c.Type) {
    case SqlType::TinyInt: return 1;
    case SqlType::SmallInt: return 2;
    case SqlType::Int: return 4;
    case SqlType::BigInt: return 8;
    case SqlType::Bit: return 1;
    case SqlType::Money: return 8;
    case SqlType::SmallMoney: return 4;
    case SqlType::Float: return 8;
    case SqlType::Real: return 4;
    case SqlType::DateTime: return 8;
    case SqlType::SmallDateTime: return 4;
    case SqlType::UniqueIdentifier: return 16;
    default: return 0;
    }
}
}  // namespace

void WriteTypeInfo(Writer& w, const Column& c, MetadataContext ctx) {
    uint8_t code = TypeCode(c);
    w.U8(code);
    switch (code) {
    case TIntN:
    case TBitN:
    case TMoneyN:
    case TFltN:
    case TDateTimN:
    case TGuid: w.U8(uint8_t(FixedSize(c))); break;
    case TDecimalN:
    case TNumericN:
        w.U8(uint8_t(1 + DecimalBytes(c.Precision)));
        w.U8(uint8_t(c.Precision));
        w.U8(uint8_t(c.Scale));
        break;
    case TTimeN:
    case TDateTime2N:
    case TDateTimeOffsetN: w.U8(uint8_t(c.Scale)); break;
    case TBigChar:
    case TBigVarChr:
        w.U16(IsMax(c) ? 0xFFFF : uint16_t(c.Length));
        w.Bytes(Collation(c.CodePage));
        break;
    case TNChar:
    case TNVarChar:
        w.U16(IsMax(c) ? 0xFFFF : uint16_t(c.Length * 2));
        w.Bytes(Collation(1252));
        break;
    case TBigBinary:
    case TBigVarBin: w.U16(c.Type == SqlType::RowVersion ? 8 : IsMax(c) ? 0xFFFF : uint16_t(c.Length)); break;
    case TText:
    case TNText:
    case TImage:
        w.U32(0x7FFFFFFF);
        if (code != TImage)
            w.Bytes(Collation(code == TText ? c.CodePage : 1252));
        if (ctx == MetadataContext::Result) {
            w.U8(1);
            w.UsVarChar(QStringLiteral("t"));
        } else if (ctx == MetadataContext::Bulk) {
            w.UsVarChar(QStringLiteral("t"));
        }
        break;
    case TXml: w.U8(0); break;
    case TVariant: w.U32(8009); break;
    default: break;  // fixed-length types carry nothing more
    }
}

namespace {
// The base type byte of a sql_variant column's text values.
uint8_t VariantTextType(const Column& c) {
    switch (c.VariantText) {
    case SqlType::NVarChar: return TNVarChar;
    case SqlType::NChar: return TNChar;
    case SqlType::VarChar: return TBigVarChr;
    case SqlType::Char: return TBigChar;
    default: throw std::invalid_argument("A sql_variant carries text as char, varchar, nchar or nvarchar only.");
    }
}
}  // namespace

QByteArray VariantBody(const RowValue& v, const Column& column) {
    Writer w;
    Column c = column;
    c.Name = QStringLiteral("sql_variant");
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>) {
                w.U8(TBit);
                w.U8(0);
                w.U8(x ? 1 : 0);
            } else if constexpr (std::is_same_v<T, uint8_t>) {
                w.U8(TInt1);
                w.U8(0);
                w.U8(x);
            } else if constexpr (std::is_same_v<T, int16_t>) {
                w.U8(TInt2);
                w.U8(0);
                w.U16(uint16_t(x));
            } else if constexpr (std::is_same_v<T, int32_t>) {
                w.U8(TInt4);
                w.U8(0);
                w.U32(uint32_t(x));
            } else if constexpr (std::is_same_v<T, int64_t>) {
                w.U8(TInt8);
                w.U8(0);
                w.U64(uint64_t(x));
            } else if constexpr (std::is_same_v<T, float>) {
                uint32_t b;
                std::memcpy(&b, &x, 4);
                w.U8(TFlt4);
                w.U8(0);
                w.U32(b);
            } else if constexpr (std::is_same_v<T, double>) {
                uint64_t b;
                std::memcpy(&b, &x, 8);
                w.U8(TFlt8);
                w.U8(0);
                w.U64(b);
            } else if constexpr (std::is_same_v<T, Decimal>) {
                w.U8(TNumericN);
                w.U8(2);
                w.U8(38);
                w.U8(uint8_t(x.Scale()));
                WriteDecimalData(w, x, 38, x.Scale());
            } else if constexpr (std::is_same_v<T, QString>) {
                const uint8_t base = VariantTextType(c);
                const bool unicode = base == TNVarChar || base == TNChar;
                const QByteArray b = unicode ? ToUtf16(x) : EncodeText(x, c.CodePage);
                w.U8(base);
                w.U8(7);
                w.Bytes(Collation(unicode ? 1252 : c.CodePage));  // the collation, then the maximum length
                w.U16(uint16_t(std::max<qsizetype>(b.size(), unicode ? 2 : 1)));
                w.Bytes(b);
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                w.U8(TBigVarBin);
                w.U8(2);
                w.U16(uint16_t(std::max<qsizetype>(x.size(), 1)));
                w.Bytes(x);
            } else if constexpr (std::is_same_v<T, DateTime>) {
                w.U8(TDateTime2N);
                w.U8(1);
                w.U8(7);
                WriteTime(w, x.Ticks() % TimeSpan::TicksPerDay, 7);
                WriteDate(w, x.Ticks());
            } else if constexpr (std::is_same_v<T, DateTimeOffset>) {
                int64_t utc = x.Clock().Ticks() - int64_t(x.OffsetMinutes()) * TimeSpan::TicksPerMinute;
                w.U8(TDateTimeOffsetN);
                w.U8(1);
                w.U8(7);
                WriteTime(w, utc % TimeSpan::TicksPerDay, 7);
                WriteDate(w, utc);
                w.U16(uint16_t(int16_t(x.OffsetMinutes())));
            } else if constexpr (std::is_same_v<T, TimeSpan>) {
                w.U8(TTimeN);
                w.U8(1);
                w.U8(7);
                WriteTime(w, x.Ticks(), 7);
            } else if constexpr (std::is_same_v<T, Guid>) {
                w.U8(TGuid);
                w.U8(0);
                for (uint8_t b : x.Bytes())
                    w.U8(b);
            } else {
                WrongValue(c, v);
            }
        },
        v);
    return w.data;
}

void WriteValue(Writer& w, const Column& c, const RowValue& v) {
    uint8_t code = TypeCode(c);
    bool null = IsNull(v);
    if (null && !c.Nullable && FixedSize(c) != 0 && code != TGuid)
        throw std::invalid_argument("Column '" + c.Name.toStdString() + "' is not nullable; give it a value.");
    switch (code) {
    case TInt1:
    case TInt2:
    case TInt4:
    case TInt8:
    case TIntN: {
        int n = FixedSize(c);
        if (code == TIntN) {
            if (null) {
                w.U8(0);
                return;
            }
            w.U8(uint8_t(n));
        }
        uint64_t x = 0;
        switch (c.Type) {
        case SqlType::TinyInt: x = As<uint8_t>(c, v); break;
        case SqlType::SmallInt: x = uint64_t(int64_t(As<int16_t>(c, v))); break;
        case SqlType::Int: x = uint64_t(int64_t(As<int32_t>(c, v))); break;
        default: x = uint64_t(As<int64_t>(c, v)); break;
        }
        WriteLe(w, x, n);
        return;
    }
    case TBit:
    case TBitN:
        if (code == TBitN) {
            if (null) {
                w.U8(0);
                return;
            }
            w.U8(1);
        }
        w.U8(As<bool>(c, v) ? 1 : 0);
        return;
    case TFlt4:
    case TFlt8:
    case TFltN: {
        if (code == TFltN) {
            if (null) {
                w.U8(0);
                return;
            }
            w.U8(uint8_t(FixedSize(c)));
        }
        if (c.Type == SqlType::Real) {
            float f = As<float>(c, v);
            uint32_t b;
            std::memcpy(&b, &f, 4);
            w.U32(b);
        } else {
            double d = As<double>(c, v);
            uint64_t b;
            std::memcpy(&b, &d, 8);
            w.U64(b);
        }
        return;
    }
    case TMoney:
    case TMoney4:
    case TMoneyN: {
        if (code == TMoneyN) {
            if (null) {
                w.U8(0);
                return;
            }
            w.U8(uint8_t(FixedSize(c)));
        }
        int64_t units = MoneyUnits(c, As<Decimal>(c, v));
        if (c.Type == SqlType::SmallMoney) {
            if (units < INT32_MIN || units > INT32_MAX)
                WrongValue(c, v);
            w.U32(uint32_t(int32_t(units)));
        } else {
            WriteMoney8(w, units);
        }
        return;
    }
    case TDateTime:
    case TDateTim4:
    case TDateTimN:
        if (code == TDateTimN) {
            if (null) {
                w.U8(0);
                return;
            }
            w.U8(uint8_t(FixedSize(c)));
        }
        if (c.Type == SqlType::SmallDateTime)
            WriteSmallDateTime(w, As<DateTime>(c, v));
        else
            WriteDateTime(w, As<DateTime>(c, v));
        return;
    case TDecimalN:
    case TNumericN:
        if (null) {
            w.U8(0);
            return;
        }
        w.U8(uint8_t(1 + DecimalBytes(c.Precision)));
        WriteDecimalData(w, As<Decimal>(c, v), c.Precision, c.Scale);
        return;
    case TDateN:
        if (null) {
            w.U8(0);
            return;
        }
        w.U8(3);
        WriteDate(w, As<DateTime>(c, v).Ticks());
        return;
    case TTimeN:
        if (null) {
            w.U8(0);
            return;
        }
        w.U8(uint8_t(TimeBytes(c.Scale)));
        WriteTime(w, As<TimeSpan>(c, v).Ticks(), c.Scale);
        return;
    case TDateTime2N: {
        if (null) {
            w.U8(0);
            return;
        }
        int64_t t = As<DateTime>(c, v).Ticks();
        w.U8(uint8_t(TimeBytes(c.Scale) + 3));
        WriteTime(w, t % TimeSpan::TicksPerDay, c.Scale);
        WriteDate(w, t);
        return;
    }
    case TDateTimeOffsetN: {
        if (null) {
            w.U8(0);
            return;
        }
        const DateTimeOffset& x = As<DateTimeOffset>(c, v);
        int64_t utc = x.Clock().Ticks() - int64_t(x.OffsetMinutes()) * TimeSpan::TicksPerMinute;
        w.U8(uint8_t(TimeBytes(c.Scale) + 5));
        WriteTime(w, utc % TimeSpan::TicksPerDay, c.Scale);
        WriteDate(w, utc);
        w.U16(uint16_t(int16_t(x.OffsetMinutes())));
        return;
    }
    case TGuid:
        if (null) {
            w.U8(0);
            return;
        }
        w.U8(16);
        for (uint8_t b : As<Guid>(c, v).Bytes())
            w.U8(b);
        return;
    case TBigChar:
    case TBigVarChr:
    case TNChar:
    case TNVarChar:
    case TBigBinary:
    case TBigVarBin: {
        bool binary = code == TBigBinary || code == TBigVarBin;
        QByteArray body;
        if (!null)
            body = binary ? As<QByteArray>(c, v) : TextBytes(c, v);
        if (IsMax(c)) {
            if (null)
                w.U64(PlpNull);
            else
                WritePlp(w, body);
            return;
        }
        if (null) {
            w.U16(0xFFFF);
            return;
        }
        if (code == TBigChar)
            body = PadTo(body, c.Length, ' ');
        if (code == TNChar)
            body = PadTo(body, c.Length * 2, '\0');  // fixed below
        if (code == TNChar)
            for (qsizetype i = ToUtf16(As<QString>(c, v)).size(); i < body.size(); i += 2)
                body[i] = ' ';
        if (code == TBigBinary)
            body = PadTo(body, c.Type == SqlType::RowVersion ? 8 : c.Length, '\0');
        w.U16(uint16_t(body.size()));
        w.Bytes(body);
        return;
    }
    case TText:
    case TNText:
    case TImage: {
        if (null) {
            w.U8(0);
            return;
        }
        QByteArray body = code == TImage ? As<QByteArray>(c, v) : TextBytes(c, v);
        w.U8(16);
        w.Bytes(QByteArray(16, '\x01'));  // text pointer
        w.Bytes(QByteArray(8, '\x02'));   // timestamp
        w.U32(uint32_t(body.size()));
        w.Bytes(body);
        return;
    }
    case TXml:
        if (null) {
            w.U64(PlpNull);
            return;
        }
        WritePlp(w, ToUtf16(As<QString>(c, v)));
        return;
    case TVariant: {
        if (null) {
            w.U32(0);
            return;
        }
        QByteArray body = VariantBody(v, c);
        w.U32(uint32_t(body.size()));
        w.Bytes(body);
        return;
    }
    default: WrongValue(c, v);
    }
}

// ---- reading what clients send ---------------------------------------------

Column ReadTypeInfo(Reader& r, MetadataContext ctx) {
    Column c;
    uint8_t code = r.U8();
    auto sized = [&](uint8_t len, SqlType t1, SqlType t2, SqlType t4, SqlType t8) {
        switch (len) {
        case 1: return t1;
        case 2: return t2;
        case 4: return t4;
        case 8: return t8;
        default: Bad("A column has an unexpected length " + std::to_string(len) + ".");
        }
    };
    switch (code) {
    case TInt1:
        c.Type = SqlType::TinyInt;
        c.Nullable = false;
        break;
    case TInt2:
        c.Type = SqlType::SmallInt;
        c.Nullable = false;
        break;
    case TInt4:
        c.Type = SqlType::Int;
        c.Nullable = false;
        break;
    case TInt8:
        c.Type = SqlType::BigInt;
        c.Nullable = false;
        break;
    case TBit:
        c.Type = SqlType::Bit;
        c.Nullable = false;
        break;
    case TFlt4:
        c.Type = SqlType::Real;
        c.Nullable = false;
        break;
    case TFlt8:
        c.Type = SqlType::Float;
        c.Nullable = false;
        break;
    case TMoney:
        c.Type = SqlType::Money;
        c.Nullable = false;
        break;
    case TMoney4:
        c.Type = SqlType::SmallMoney;
        c.Nullable = false;
        break;
    case TDateTime:
        c.Type = SqlType::DateTime;
        c.Nullable = false;
        break;
    case TDateTim4:
        c.Type = SqlType::SmallDateTime;
        c.Nullable = false;
        break;
    case TIntN: c.Type = sized(r.U8(), SqlType::TinyInt, SqlType::SmallInt, SqlType::Int, SqlType::BigInt); break;
    case TBitN:
        r.U8();
        c.Type = SqlType::Bit;
        break;
    case TFltN: c.Type = sized(r.U8(), SqlType::Real, SqlType::Real, SqlType::Real, SqlType::Float); break;
    case TMoneyN:
        c.Type = sized(r.U8(), SqlType::SmallMoney, SqlType::SmallMoney, SqlType::SmallMoney, SqlType::Money);
        break;
    case TDateTimN:
        c.Type =
            sized(r.U8(), SqlType::SmallDateTime, SqlType::SmallDateTime, SqlType::SmallDateTime, SqlType::DateTime);
        break;
    case TGuid:
        r.U8();
        c.Type = SqlType::UniqueIdentifier;
        break;
    case TDecimalN:
    case TNumericN:
    case TDecimal:
    case TNumeric:
        r.U8();
        c.Type = (code == TDecimalN || code == TDecimal) ? SqlType::Decimal : SqlType::Numeric;
        c.Precision = r.U8();
        c.Scale = r.U8();
        break;
    case TDateN: c.Type = SqlType::Date; break;
    case TTimeN:
        c.Type = SqlType::Time;
        c.Scale = r.U8();
        break;
    case TDateTime2N:
        c.Type = SqlType::DateTime2;
        c.Scale = r.U8();
        break;
    case TDateTimeOffsetN:
        c.Type = SqlType::DateTimeOffset;
        c.Scale = r.U8();
        break;
    case TBigChar:
    case TBigVarChr: {
        uint16_t len = r.U16();
        c.Type = code == TBigChar ? SqlType::Char : SqlType::VarChar;
        c.Length = len == 0xFFFF ? Column::Max : len;
        c.CodePage = CodePageOfCollation(r.Bytes(5));
        break;
    }
    case TNChar:
    case TNVarChar: {
        uint16_t len = r.U16();
        c.Type = code == TNChar ? SqlType::NChar : SqlType::NVarChar;
        c.Length = len == 0xFFFF ? Column::Max : len / 2;
        r.Bytes(5);
        break;
    }
    case TBigBinary:
    case TBigVarBin: {
        uint16_t len = r.U16();
        c.Type = code == TBigBinary ? SqlType::Binary : SqlType::VarBinary;
        c.Length = len == 0xFFFF ? Column::Max : len;
        break;
    }
    case TText:
    case TNText:
    case TImage: {
        r.U32();
        c.Type = code == TText ? SqlType::Text : code == TNText ? SqlType::NText : SqlType::Image;
        if (code != TImage) {
            QByteArray coll = r.Bytes(5);
            if (code == TText)
                c.CodePage = CodePageOfCollation(coll);
        }
        if (ctx == MetadataContext::Result) {
            uint8_t parts = r.U8();
            for (int i = 0; i < parts; ++i)
                r.UsVarChar();
        } else if (ctx == MetadataContext::Bulk) {
            r.UsVarChar();
        }
        break;
    }
    case TXml: {
        c.Type = SqlType::Xml;
        if (r.U8() != 0) {
            r.BVarChar();
            r.BVarChar();
            r.UsVarChar();
        }
        break;
    }
    case TVariant:
        r.U32();
        c.Type = SqlType::SqlVariant;
        break;
    default: Bad("The peer does not know TDS type 0x" + QByteArray::number(code, 16).toStdString() + ".");
    }
    return c;
}

namespace {
RowValue ReadVariant(Reader& r) {
    uint32_t total = r.U32();
    if (total == 0)
        return DbNull{};
    int end = r.Pos() + int(total);
    uint8_t base = r.U8();
    uint8_t propBytes = r.U8();
    int dataLen = int(total) - 2 - propBytes;
    if (dataLen < 0)
        Bad("A sql_variant value is shorter than its properties.");
    RowValue out;
    switch (base) {
    case TInt1: out = r.U8(); break;
    case TBit: out = r.U8() != 0; break;
    case TInt2: out = int16_t(r.U16()); break;
    case TInt4: out = int32_t(r.U32()); break;
    case TInt8: out = int64_t(r.U64()); break;
    case TFlt4: {
        uint32_t b = r.U32();
        float f;
        std::memcpy(&f, &b, 4);
        out = f;
        break;
    }
    case TFlt8: {
        uint64_t b = r.U64();
        double d;
        std::memcpy(&d, &b, 8);
        out = d;
        break;
    }
    case TMoney: out = MoneyOf(ReadMoney8(r)); break;
    case TMoney4: out = MoneyOf(int32_t(r.U32())); break;
    case TDateTime: out = ReadDateTime(r); break;
    case TDateTim4: out = ReadSmallDateTime(r); break;
    case TGuid: {
        QByteArray b = r.Bytes(16);
        out = Guid::FromBytes(b);
        break;
    }
    case TDecimalN:
    case TNumericN: {
        r.U8();
        int scale = r.U8();
        out = ReadDecimalData(r, dataLen, scale);
        break;
    }
    case TDateN: out = DateTime(ReadDateTicks(r)); break;
    case TTimeN: {
        int s = r.U8();
        out = TimeSpan(ReadTimeTicks(r, s));
        break;
    }
    case TDateTime2N: {
        int s = r.U8();
        int64_t t = ReadTimeTicks(r, s);
        out = DateTime(ReadDateTicks(r) + t);
        break;
    }
    case TDateTimeOffsetN: {
        int s = r.U8();
        int64_t t = ReadTimeTicks(r, s);
        int64_t utc = ReadDateTicks(r) + t;
        int16_t off = int16_t(r.U16());
        out = DateTimeOffset(DateTime(utc + off * TimeSpan::TicksPerMinute), TimeSpan(off * TimeSpan::TicksPerMinute));
        break;
    }
    case TBigVarChr:
    case TBigChar: {
        int cp = CodePageOfCollation(r.Bytes(5));
        r.U16();  // maximum length
        out = DecodeText(r.Bytes(dataLen), cp);
        break;
    }
    case TNVarChar:
    case TNChar:
        r.Bytes(5);  // collation
        r.U16();     // maximum length
        out = FromUtf16(r.Bytes(dataLen));
        break;
    case TBigVarBin:
    case TBigBinary:
        r.U16();
        out = r.Bytes(dataLen);
        break;
    default: Bad("A sql_variant holds a base type the peer does not know.");
    }
    r.Seek(end);
    return out;
}
}  // namespace

RowValue ReadValue(Reader& r, const Column& c, MetadataContext ctx) {
    uint8_t code = TypeCode(c);
    // Re-derive the wire form: fixed types come without a length byte.
    int n = FixedSize(c);
    switch (c.Type) {
    case SqlType::TinyInt:
    case SqlType::SmallInt:
    case SqlType::Int:
    case SqlType::BigInt: {
        if (code == TIntN) {
            int len = r.U8();
            if (len == 0)
                return DbNull{};
            n = len;
        }
        uint64_t x = ReadLe(r, n);
        switch (n) {
        case 1: return uint8_t(x);
        case 2: return int16_t(x);
        case 4: return int32_t(x);
        default: return int64_t(x);
        }
    }
    case SqlType::Bit:
        if (code == TBitN && r.U8() == 0)
            return DbNull{};
        return r.U8() != 0;
    case SqlType::Real:
    case SqlType::Float: {
        if (code == TFltN) {
            int len = r.U8();
            if (len == 0)
                return DbNull{};
            n = len;
        }
        if (n == 4) {
            uint32_t b = r.U32();
            float f;
            std::memcpy(&f, &b, 4);
            return f;
        }
        uint64_t b = r.U64();
        double d;
        std::memcpy(&d, &b, 8);
        return d;
    }
    case SqlType::Money:
    case SqlType::SmallMoney: {
        if (code == TMoneyN) {
            int len = r.U8();
            if (len == 0)
                return DbNull{};
            n = len;
        }
        return n == 4 ? MoneyOf(int32_t(r.U32())) : MoneyOf(ReadMoney8(r));
    }
    case SqlType::DateTime:
    case SqlType::SmallDateTime: {
        if (code == TDateTimN) {
            int len = r.U8();
            if (len == 0)
                return DbNull{};
            n = len;
        }
        return n == 4 ? ReadSmallDateTime(r) : ReadDateTime(r);
    }
    case SqlType::Decimal:
    case SqlType::Numeric: {
        int len = r.U8();
        if (len == 0)
            return DbNull{};
        return ReadDecimalData(r, len, c.Scale);
    }
    case SqlType::Date:
        if (r.U8() == 0)
            return DbNull{};
        return DateTime(ReadDateTicks(r));
    case SqlType::Time:
        if (r.U8() == 0)
            return DbNull{};
        return TimeSpan(ReadTimeTicks(r, c.Scale));
    case SqlType::DateTime2: {
        if (r.U8() == 0)
            return DbNull{};
        int64_t t = ReadTimeTicks(r, c.Scale);
        return DateTime(ReadDateTicks(r) + t);
    }
    case SqlType::DateTimeOffset: {
        if (r.U8() == 0)
            return DbNull{};
        int64_t t = ReadTimeTicks(r, c.Scale);
        int64_t utc = ReadDateTicks(r) + t;
        int16_t off = int16_t(r.U16());
        return DateTimeOffset(DateTime(utc + off * TimeSpan::TicksPerMinute), TimeSpan(off * TimeSpan::TicksPerMinute));
    }
    case SqlType::UniqueIdentifier: {
        int len = r.U8();
        if (len == 0)
            return DbNull{};
        if (len != 16)
            Bad("A uniqueidentifier value is not 16 bytes long.");
        return Guid::FromBytes(r.Bytes(16));
    }
    case SqlType::Char:
    case SqlType::VarChar:
    case SqlType::NChar:
    case SqlType::NVarChar:
    case SqlType::Binary:
    case SqlType::VarBinary:
    case SqlType::RowVersion: {
        QByteArray body;
        if (c.Length == Column::Max) {
            if (!ReadPlp(r, body))
                return DbNull{};
        } else {
            uint16_t len = r.U16();
            if (len == 0xFFFF)
                return DbNull{};
            body = r.Bytes(len);
        }
        switch (c.Type) {
        case SqlType::Char:
        case SqlType::VarChar: return DecodeText(body, c.CodePage);
        case SqlType::NChar:
        case SqlType::NVarChar: return FromUtf16(body);
        default: return body;
        }
    }
    case SqlType::Text:
    case SqlType::NText:
    case SqlType::Image: {
        uint32_t len = 0;
        if (ctx == MetadataContext::Parameter) {
            len = r.U32();
            if (len == 0xFFFFFFFF)
                return DbNull{};
        } else {
            int ptrLen = r.U8();
            if (ptrLen == 0)
                return DbNull{};
            r.Bytes(ptrLen);
            r.Bytes(8);
            len = r.U32();
        }
        QByteArray body = r.Bytes(len);
        if (c.Type == SqlType::Text)
            return DecodeText(body, c.CodePage);
        if (c.Type == SqlType::NText)
            return FromUtf16(body);
        return body;
    }
    case SqlType::Xml: {
        QByteArray body;
        if (!ReadPlp(r, body))
            return DbNull{};
        if (body.startsWith("\xFF\xFE"))
            body.remove(0, 2);
        return FromUtf16(body);
    }
    case SqlType::SqlVariant: return ReadVariant(r);
    }
    Bad("The peer cannot read a value of this column.");
}

void SkipValue(Reader& r, const Column& c, MetadataContext ctx) {
    switch (c.Type) {
    case SqlType::Char:
    case SqlType::VarChar:
    case SqlType::NChar:
    case SqlType::NVarChar:
    case SqlType::Binary:
    case SqlType::VarBinary:
    case SqlType::RowVersion:
        if (c.Length != Column::Max) {
            if (const uint16_t len = r.U16(); len != 0xFFFF)
                r.Skip(len);
            return;
        }
        break;
    case SqlType::TinyInt:
    case SqlType::SmallInt:
    case SqlType::Int:
    case SqlType::BigInt:
    case SqlType::Bit:
    case SqlType::Real:
    case SqlType::Float:
    case SqlType::Money:
    case SqlType::SmallMoney:
    case SqlType::DateTime:
    case SqlType::SmallDateTime:
        switch (TypeCode(c)) {
        case TIntN:
        case TBitN:
        case TFltN:
        case TMoneyN:
        case TDateTimN: r.Skip(r.U8()); return;
        default: r.Skip(FixedSize(c)); return;
        }
    case SqlType::Decimal:
    case SqlType::Numeric:
    case SqlType::Date:
    case SqlType::Time:
    case SqlType::DateTime2:
    case SqlType::DateTimeOffset: {
        const uint8_t len = r.U8();
        if (len > 17)
            Bad("A value is longer than its type allows.");
        r.Skip(len);
        return;
    }
    case SqlType::UniqueIdentifier: {
        const uint8_t len = r.U8();
        if (len != 0 && len != 16)
            Bad("A uniqueidentifier value is not 16 bytes long.");
        r.Skip(len);
        return;
    }
    default: break;
    }
    // The rarer long values are read whole.
    (void)ReadValue(r, c, ctx);
}

}  // namespace Vantrel::Testing::TdsPeer::Wire
