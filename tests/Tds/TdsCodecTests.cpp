// Encoders and decoders of the TDS client checked against hand-made bytes.

#include "Platform/Tds/Collation.h"
#include "Platform/Tds/ConnectionString.h"
#include "Platform/Tds/Protocol/LoginMessages.h"
#include "Platform/Tds/Protocol/ServerAddress.h"
#include "Platform/Tds/Protocol/Socket.h"
#include "Platform/Tds/Protocol/TextCodec.h"
#include "Platform/Tds/Protocol/TypeInfoCodec.h"
#include "Platform/Tds/Protocol/Values/ValueCodec.h"
#include "Platform/Tds/SqlBulkCopy.h"
#include "Platform/Tds/SqlCommand.h"
#include "Platform/Tds/TypeInfo.h"
#include "tests/Tds/TdsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace Vantrel::Platform;
using namespace Vantrel::Platform::Tds;

namespace {

// Drives the TDS encoders and decoders with byte strings written out by hand, so a change to the
// wire format shows up without a server. The decode tests join a type description and a value,
// read them back through one source and compare the result with an expected RowValue. The encode
// tests write a value and read it back with the same TypeInfo, or expect an error that names the
// column. Later tests check collations, login and prelogin messages, server addresses, connection
// text, parameter types and table names. No state is shared between tests: the sources, writers
// and codecs are built afresh where they are needed.
std::vector<uint8_t> HexVector(const char* text) {
    const QByteArray bytes = Vantrel::Testing::Tds::Hex(text);
    return {bytes.begin(), bytes.end()};
}

// Joins the two hex texts into one stream, because ReadTypeInfo must leave the source exactly at
// the first byte of the value. The AtEnd check catches a decoder that returns the right value but
// reads too few bytes, which would shift whatever follows in a real stream. It does not stop the
// test, so the value is still returned and compared.
RowValue Decode(const char* typeInfo, const char* value) {
    std::vector<uint8_t> bytes = HexVector(typeInfo);
    auto v = HexVector(value);
    bytes.insert(bytes.end(), v.begin(), v.end());
    MemorySource in(bytes);
    TextCodecs codecs;
    TypeInfo t = ReadTypeInfo(in);
    RowValue r = ReadValue(in, t, codecs);
    EXPECT_TRUE(in.AtEnd()) << "bytes left over for " << typeInfo;
    return r;
}

// Expected must hold the exact variant alternative the decoder yields, not just an equal number:
// smallint needs an int16_t, and an int32_t of the same value fails.
struct DecodeCase {
    const char* Name;
    const char* TypeInfo;
    const char* Value;
    RowValue Expected;
};

// frac counts units of 100 ns, so 30000 is 3 ms and 9970000 is 0.997 s.
DateTime Dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int64_t frac = 0) {
    return DateTime(y, mo, d, h, mi, s, frac);
}

// A value of every type as the server sends it.
std::vector<DecodeCase> WireCases() {
    // Built from its code point, U+20AC, so the expected text does not depend on the encoding of
    // the source file. Two cases reach it by different bytes: 80 in code page 1252 and e2 82 ac in
    // UTF-8.
    const QString euro = QString(QChar(0x20AC));
    // Numbers are little-endian: "0080" is 0x8000, or -32768. Nullable types put a length before
    // the value, and length 00 means null. For nvarchar and varbinary null is ffff, while 0000 is
    // an empty value; the (max) forms use eight ff bytes for null. A sql_variant gives its total
    // length, base type, count of property bytes, properties and data: for nvarchar "x" that is 1
    // + 1 + 7 + 2 = 11, hence 0b000000. The last datetime tick of a day is 300 * 86400 - 1 =
    // 25919999, sent as ff818b01.
    return {
        {"tinyint", "30", "ff", RowValue(uint8_t(255))},
        {"smallint", "34", "0080", RowValue(int16_t(-32768))},
        {"int", "38", "ffffff7f", RowValue(int32_t(2147483647))},
        {"bigint", "7f", "0000000000000080", RowValue(int64_t(INT64_MIN))},
        {"intn 4", "2604", "04 2a000000", RowValue(int32_t(42))},
        {"intn null", "2608", "00", RowValue(DbNull{})},
        {"bit", "32", "01", RowValue(true)},
        {"bitn", "6801", "01 00", RowValue(false)},
        {"real", "3b", "0000c03f", RowValue(1.5f)},
        {"float", "6d08", "08 000000000000f03f", RowValue(1.0)},
        // money: high 32 bits first, then low; 1.2345 = 12345 units
        {"money", "3c", "00000000 39300000", RowValue(Decimal::FromParts(false, 12345, 0, 0, 4))},
        {"money negative", "6e08", "08 ffffffff c7cfffff", RowValue(Decimal::FromParts(true, 12345, 0, 0, 4))},
        {"smallmoney", "7a", "39300000", RowValue(Decimal::FromParts(false, 12345, 0, 0, 4))},
        // datetime: day 1 after 1900-01-01, 300 ticks = 1 second; 1 tick = 3 ms (3.33 rounds to 3)
        {"datetime", "3d", "01000000 2d010000", RowValue(Dt(1900, 1, 2, 0, 0, 1, 30000))},
        {"datetime 2 ticks", "6f08", "08 00000000 02000000", RowValue(Dt(1900, 1, 1, 0, 0, 0, 70000))},
        {"smalldatetime", "3a", "0100 3c00", RowValue(Dt(1900, 1, 2, 1, 0, 0))},
        {"date", "28", "03 000000", RowValue(Dt(1, 1, 1))},
        {"date max", "28", "03 dab937", RowValue(Dt(9999, 12, 31))},
        {"time(7)", "2907", "05 ffbf692a c9", RowValue(TimeSpan(863999999999))},
        {"time(0)", "2900", "03 7f5101", RowValue(TimeSpan(86399 * TimeSpan::TicksPerSecond))},
        // datetime2(3): 1 ms after midnight of day 1 (0001-01-02)
        {"datetime2(3)", "2a03", "07 01000000 010000", RowValue(Dt(1, 1, 2, 0, 0, 0, 10000))},
        // datetimeoffset(0): 00:00:00 UTC on 0001-01-02, +01:00
        {"datetimeoffset(0)", "2b00", "08 000000 010000 3c00",
         RowValue(DateTimeOffset::FromUtc(Dt(1, 1, 2), TimeSpan(TimeSpan::TicksPerHour)))},
        // decimal(38,2) 123.45 positive; negative 5-byte form
        {"decimal", "6a11 26 02", "11 01 39300000 00000000 00000000 00000000",
         RowValue(Decimal::FromParts(false, 12345, 0, 0, 2))},
        {"numeric negative", "6c05 09 03", "05 00 01000000", RowValue(Decimal::FromParts(true, 1, 0, 0, 3))},
        {"decimal largest 96-bit", "6a11 26 00", "11 01 ffffffff ffffffff ffffffff 00000000",
         RowValue(Decimal::MaxValue)},
        {"guid", "2410", "10 00112233445566778899aabbccddeeff",
         RowValue(Guid(std::array<uint8_t, 16>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb,
                                               0xcc, 0xdd, 0xee, 0xff}))},
        {"nvarchar", "e7 1000 0904d00034", "0400 6100e900", RowValue(QStringLiteral("a\u00e9"))},
        {"nvarchar null", "e7 1000 0904d00034", "ffff", RowValue(DbNull{})},
        {"varchar cp1252 by sort id", "a7 1000 0904d00034", "0200 8041", RowValue(euro + QLatin1Char('A'))},
        {"varchar cp932 by lcid", "a7 1000 11040000 00", "0200 82a0", RowValue(QStringLiteral("\u3042"))},
        {"varchar utf8 collation", "a7 1000 0904d00400", "0300 e282ac", RowValue(euro)},
        {"varbinary", "a5 0800", "0300 010203", RowValue(QByteArray("\x01\x02\x03", 3))},
        {"varbinary empty", "a5 0400", "0000", RowValue(QByteArray())},
        // nvarchar(max) in two chunks, then the terminator
        {"nvarchar(max)", "e7 ffff 0904d00034", "0600000000000000 02000000 6100 04000000 62006300 00000000",
         RowValue(QStringLiteral("abc"))},
        {"nvarchar(max) unknown length", "e7 ffff 0904d00034", "feffffffffffffff 02000000 7a00 00000000",
         RowValue(QStringLiteral("z"))},
        {"varbinary(max) null", "a5 ffff", "ffffffffffffffff", RowValue(DbNull{})},
        {"varbinary(max) empty", "a5 ffff", "0000000000000000 00000000", RowValue(QByteArray())},
        {"xml", "f1 00", "0400000000000000 04000000 3c00 3e00 00000000", RowValue(QStringLiteral("<>"))},
        // text: pointer length 16, pointer, 8-byte time stamp, length, data
        {"text", "23 ffffff7f 0904d00034", "10 00000000000000000000000000000000 0000000000000000 02000000 6869",
         RowValue(QStringLiteral("hi"))},
        {"ntext null", "63 ffffff7f 0904d00034", "00", RowValue(DbNull{})},
        {"image", "22 ffffff7f", "10 00000000000000000000000000000000 0000000000000000 01000000 ff",
         RowValue(QByteArray("\xff", 1))},
        // sql_variant holding int 7; holding nvarchar "x"
        {"sql_variant int", "62 1f1f0000", "06000000 38 00 07000000", RowValue(int32_t(7))},
        {"sql_variant nvarchar", "62 1f1f0000", "0b000000 e7 07 0904d00034 1000 7800", RowValue(QStringLiteral("x"))},
        {"sql_variant null", "62 1f1f0000", "00000000", RowValue(DbNull{})},
        // sql_variant property bytes: precision and scale; scale; maximum length; collation and maximum length
        {"sql_variant decimal(5,2)", "62 1f1f0000", "09000000 6a 02 05 02 00 7b000000",
         RowValue(Decimal::FromParts(true, 123, 0, 0, 2))},
        {"sql_variant datetime2(3)", "62 1f1f0000", "0a000000 2a 01 03 01000000 010000",
         RowValue(Dt(1, 1, 2, 0, 0, 0, 10000))},
        {"sql_variant time(0)", "62 1f1f0000", "06000000 29 01 00 7f5101",
         RowValue(TimeSpan(86399 * TimeSpan::TicksPerSecond))},
        {"sql_variant datetimeoffset(0)", "62 1f1f0000", "0b000000 2b 01 00 000000 010000 3c00",
         RowValue(DateTimeOffset::FromUtc(Dt(1, 1, 2), TimeSpan(TimeSpan::TicksPerHour)))},
        {"sql_variant varbinary", "62 1f1f0000", "06000000 a5 02 0800 abcd", RowValue(QByteArray("\xab\xcd", 2))},
        {"sql_variant varchar cp932", "62 1f1f0000", "0b000000 a7 07 11040000 00 0800 82a0",
         RowValue(QStringLiteral("\u3042"))},
        {"sql_variant money negative", "62 1f1f0000", "0a000000 3c 00 ffffffff c7cfffff",
         RowValue(Decimal::FromParts(true, 12345, 0, 0, 4))},
        {"sql_variant smalldatetime", "62 1f1f0000", "06000000 3a 00 0100 3c00", RowValue(Dt(1900, 1, 2, 1, 0, 0))},
        {"sql_variant bit", "62 1f1f0000", "03000000 32 00 01", RowValue(true)},
        {"sql_variant date", "62 1f1f0000", "05000000 28 00 000000", RowValue(Dt(1, 1, 1))},
        // datetime before 1900 (negative days), and the last tick of a day (.997)
        {"datetime 1753-01-01", "3d", "462effff 00000000", RowValue(Dt(1753, 1, 1))},
        {"datetime 23:59:59.997", "3d", "00000000 ff818b01", RowValue(Dt(1900, 1, 1, 23, 59, 59, 9970000))},
        // lengths by scale: time(4) 4 bytes, datetime2(5) 5 + 3 bytes
        {"time(4)", "2904", "04 01000000", RowValue(TimeSpan(1000))},
        {"datetime2(5)", "2a05", "08 0100000000 010000", RowValue(Dt(1, 1, 2, 0, 0, 0, 100))},
        {"udt", "f0 ffff 00 00 02 67006500 0000", "0200000000000000 02000000 abcd 00000000",
         RowValue(QByteArray("\xab\xcd", 2))},
    };
}

}  // namespace

TEST(TdsDecode, ValuesOfEveryTypeFromWireBytes) {
    const std::vector<DecodeCase> cases = WireCases();
    for (const auto& c : cases) {
        // Names the case in failures raised inside Decode as well, where the message shows only
        // the type bytes.
        SCOPED_TRACE(c.Name);
        RowValue v = Decode(c.TypeInfo, c.Value);
        // Checked apart from the value so that a wrong alternative, such as an int32_t where an
        // int16_t is due, can be told from a wrong number.
        EXPECT_EQ(v.index(), c.Expected.index()) << DebugString(v).toStdString();
        EXPECT_TRUE(v == c.Expected) << DebugString(v).toStdString() << " != " << DebugString(c.Expected).toStdString();
        // A value with an offset gets a second comparison through SameAs. The checks above do not
        // end the test, so if the expected value holds another alternative, std::get throws here.
        if (auto dto = std::get_if<DateTimeOffset>(&v)) {
            EXPECT_TRUE(dto->SameAs(std::get<DateTimeOffset>(c.Expected)));
        }
    }
}

// A value too large for Decimal must fail only after its bytes are consumed, so that a caller can
// catch the error and read on from the next value.
TEST(TdsDecode, DecimalBeyondNinetySixBitsIsAClearErrorAndKeepsTheStream) {
    // Length 0x11 is 17: one sign byte and four 32-bit words. Decimal::MaxValue fills the first
    // three words, so the 1 in the fourth makes the number too large. The final ff is not part of
    // the value; it marks where the next read has to start.
    auto bytes = HexVector("6a11 26 00  11 01 ffffffff ffffffff ffffffff 01000000  ff");
    MemorySource in(bytes);
    TextCodecs codecs;
    TypeInfo t = ReadTypeInfo(in);
    // Only ValueOverflowException is caught, so an error of another type fails the test. FAIL
    // returns from the function at once, and the check after the block then does not run.
    try {
        ReadValue(in, t, codecs);
        FAIL() << "no error";
    } catch (const ValueOverflowException& e) {
        EXPECT_NE(std::string(e.what()).find("more digits"), std::string::npos);
    }
    EXPECT_EQ(in.U8(), 0xff);  // the value's bytes were consumed
}

// Checks that trailing zeros are removed before the size is judged. 15 * 10^29 is about 1.5 *
// 10^30 and needs more than 96 bits (about 7.9 * 10^28), but at scale 28 the same value is 15 *
// 10^27, which fits.
TEST(TdsDecode, ScaleAboveTwentyEightKeepsValuesWithTrailingZeros) {
    // numeric(38,30) holding 1.5 = 15 * 10^29 -> 1.5 at scale 28 after dropping zeros
    __extension__ typedef unsigned __int128 u128;
    u128 units = 15;
    for (int i = 0; i < 29; ++i)
        units *= 10;
    // The type is precision 0x26 = 38 and scale 0x1e = 30. The last two bytes already belong to
    // the value: length 17 and the sign byte for positive.
    std::vector<uint8_t> bytes = HexVector("6c11 26 1e 11 01");
    // Appends the lowest byte first. These 16 bytes and the sign byte make up the 17 announced
    // above.
    for (int i = 0; i < 16; ++i)
        bytes.push_back(uint8_t(units >> (8 * i)));
    MemorySource in(bytes);
    TextCodecs codecs;
    TypeInfo t = ReadTypeInfo(in);
    RowValue v = ReadValue(in, t, codecs);
    EXPECT_EQ(std::get<Decimal>(v), Decimal::Parse(u"1.5"));
}

// Lengths that contradict the type must end in a TdsException and not in a value made from the
// wrong bytes. In the last case datetime2(7) needs 5 bytes of time and 3 of date, so an announced
// length of 7 is refused.
TEST(TdsDecode, TruncatedOrMisshapenValuesAreProtocolErrors) {
    const char* cases[][2] = {
        {"38", "0102"},                               // int cut short
        {"62 1f1f0000", "04000000 32 00 0100"},       // sql_variant bit of two bytes
        {"62 1f1f0000", "08000000 2a 01 07 010000"},  // sql_variant datetime2(7) too short for its scale
        {"2a07", "07 0000000000 0000"},               // datetime2(7) of 7 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c[0]) + " / " + c[1]);
        std::vector<uint8_t> bytes = HexVector(c[0]);
        auto v = HexVector(c[1]);
        bytes.insert(bytes.end(), v.begin(), v.end());
        MemorySource in(bytes);
        TextCodecs codecs;
        // Stands outside EXPECT_THROW on purpose: the type descriptions are well formed, and an
        // exception here would fail the test. Only reading the value may throw.
        TypeInfo t = ReadTypeInfo(in);
        EXPECT_THROW(ReadValue(in, t, codecs), TdsException);
    }
}

// One value to write and read back. Expected is filled in when the round trip changes the value by
// rounding, padding, replacement or a change of alternative; {} leaves it at the variant's first
// alternative, which the loop takes as "same as Value".
struct RoundTripCase {
    const char* Name;
    TypeInfo Type;
    RowValue Value;
    RowValue Expected;  // absent: the value itself
};

// Builds a type directly, without going through ReadTypeInfo. maxLength is in bytes, so NChar with
// 8 holds four characters, and 0xFFFF selects the (max) form. The time types are given by scale
// alone and leave the length at 0.
TypeInfo T(uint8_t type, uint32_t maxLength = 0, uint8_t precision = 0, uint8_t scale = 0,
           Collation c = Collation::Default()) {
    TypeInfo t;
    t.Type = type;
    t.MaxLength = maxLength;
    t.Precision = precision;
    t.Scale = scale;
    t.Collation = c;
    return t;
}

// Writer and reader are tested against each other, so an error both share would pass here; the
// decode cases above tie the reader to fixed bytes.
TEST(TdsEncode, ValuesWrittenAreReadBackExactly) {
    // With sort id 0 the locale in the low bits picks the code page: 0x0411 gives 932 and 0x042A
    // gives 1258.
    const Collation japanese{0x00000411, 0};
    const Collation vietnamese{0x0000042A, 0};
    // Many values sit on a limit or a rounding edge. The money value is -2^63 units of 1/10000,
    // and smallmoney 214748.3647 is 2^31 - 1 units. A datetime of 2 ms is 0.6 of a 1/300 s tick,
    // rounds to one tick and reads back as 3 ms. -0.25 at scale 1 becomes -0.3, where rounding
    // half to even would give -0.2. A character missing from the code page becomes a question
    // mark.
    const RoundTripCase cases[] = {
        {"tinyint", T(TdsType::IntN, 1), uint8_t(200), {}},
        {"smallint from int32", T(TdsType::IntN, 2), int32_t(-300), int16_t(-300)},
        {"bigint", T(TdsType::IntN, 8), int64_t(INT64_MAX), {}},
        {"bit", T(TdsType::BitN, 1), true, {}},
        {"real", T(TdsType::FltN, 4), 3.25f, {}},
        {"float", T(TdsType::FltN, 8), 1e308, {}},
        {"money", T(TdsType::MoneyN, 8), Decimal::Parse(u"-922337203685477.5808"), {}},
        {"smallmoney", T(TdsType::MoneyN, 4), Decimal::Parse(u"214748.3647"), {}},
        {"decimal(18,2) from scale 1", T(TdsType::DecimalN, 9, 18, 2), Decimal::Parse(u"12.5"),
         Decimal::Parse(u"12.50")},
        {"decimal rounds half away", T(TdsType::DecimalN, 5, 9, 1), Decimal::Parse(u"-0.25"), Decimal::Parse(u"-0.3")},
        {"decimal(38,0) max", T(TdsType::DecimalN, 17, 38, 0), Decimal::MaxValue, {}},
        {"datetime", T(TdsType::DateTimeN, 8), Dt(2024, 2, 29, 23, 59, 59, 9970000), {}},
        {"datetime rounds to 1/300 s", T(TdsType::DateTimeN, 8), Dt(2000, 1, 1, 0, 0, 0, 20000),
         Dt(2000, 1, 1, 0, 0, 0, 30000)},
        {"smalldatetime", T(TdsType::DateTimeN, 4), Dt(2079, 6, 6, 23, 59), {}},
        {"smalldatetime 29.998 s rounds down", T(TdsType::DateTimeN, 4), Dt(2000, 1, 1, 0, 0, 29, 9980000),
         Dt(2000, 1, 1)},
        {"smalldatetime 29.999 s rounds up", T(TdsType::DateTimeN, 4), Dt(2000, 1, 1, 0, 0, 29, 9990000),
         Dt(2000, 1, 1, 0, 1)},
        {"date", T(TdsType::DateN), Dt(9999, 12, 31), {}},
        {"time(7)", T(TdsType::TimeN, 0, 0, 7), TimeSpan(863999999999), {}},
        {"datetime2(7)", T(TdsType::DateTime2N, 0, 0, 7), DateTime::MaxValue, {}},
        {"datetime2(0) rounds", T(TdsType::DateTime2N, 0, 0, 0), Dt(2020, 5, 5, 10, 0, 0, 5000000),
         Dt(2020, 5, 5, 10, 0, 1)},
        {"datetimeoffset",
         T(TdsType::DateTimeOffsetN, 0, 0, 7),
         DateTimeOffset(Dt(2021, 3, 4, 5, 6, 7, 1234567), TimeSpan(-(14 * TimeSpan::TicksPerHour))),
         {}},
        {"guid", T(TdsType::GuidN, 16), Guid::Parse(u"6f9619ff-8b86-d011-b42d-00c04fc964ff"), {}},
        {"nvarchar", T(TdsType::NVarChar, 20), QStringLiteral("h\u00e9llo \U0001F600"), {}},
        {"nvarchar(max)", T(TdsType::NVarChar, 0xFFFF), QString(5000, QLatin1Char('x')), {}},
        {"nchar pads", T(TdsType::NChar, 8), QStringLiteral("ab"), QStringLiteral("ab  ")},
        {"varchar cp1252", T(TdsType::BigVarChar, 10), QStringLiteral("\u20ac\u00ff"), {}},
        {"varchar unmappable", T(TdsType::BigVarChar, 10), QStringLiteral("a\u3042b"), QStringLiteral("a?b")},
        {"varchar cp932", T(TdsType::BigVarChar, 10, 0, 0, japanese), QStringLiteral("\u3042\u30a2A"), {}},
        // cp1258 keeps a letter back in case a combining mark follows: the last one must not be lost
        {"varchar cp1258 ending in a letter",
         T(TdsType::BigVarChar, 40, 0, 0, vietnamese),
         QStringLiteral("Vi\u1ec7t Nam \u00e0"),
         {}},
        {"varchar cp1258 with a mark on the last letter",
         T(TdsType::BigVarChar, 40, 0, 0, vietnamese),
         QStringLiteral("ph\u1edf"),
         {}},
        {"varbinary(max)", T(TdsType::BigVarBinary, 0xFFFF), QByteArray(9000, '\x5a'), {}},
        {"binary pads", T(TdsType::BigBinary, 4), QByteArray("\x01", 1), QByteArray("\x01\x00\x00\x00", 4)},
        {"null int", T(TdsType::IntN, 4), DbNull{}, {}},
        {"absent nvarchar", T(TdsType::NVarChar, 20), std::monostate{}, DbNull{}},
        {"null varchar(max)", T(TdsType::BigVarChar, 0xFFFF), DbNull{}, {}},
        {"xml", T(TdsType::Xml, 0xFFFF), QStringLiteral("<a/>"), {}},
        {"sql_variant int", T(TdsType::SsVariant, 8016), int32_t(-5), {}},
        {"sql_variant decimal", T(TdsType::SsVariant, 8016), Decimal::Parse(u"3.14"), {}},
        {"sql_variant text", T(TdsType::SsVariant, 8016), QStringLiteral("v"), {}},
        {"ntext", T(TdsType::NText, 0x7FFFFFFF), QStringLiteral("long"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ByteWriter w;
        TextCodecs codecs;
        // Writes the value only, not its type, which is why ReadValue gets c.Type straight from
        // the case. The last argument is the name used in error messages.
        WriteValue(w, c.Type, c.Value, codecs, QStringLiteral("column x"));
        MemorySource in(w.Bytes());
        RowValue back = ReadValue(in, c.Type, codecs);
        // Falls back to Value when Expected was left at alternative 0. For bigint, Expected is {},
        // so Value is compared; for "smallint from int32" Expected holds int16_t(-300) and is
        // used. The absent nvarchar has its own Expected, DbNull, since an absent value is written
        // as null.
        const RowValue& expected = c.Expected.index() == 0 && c.Value.index() != 0 ? c.Value : c.Expected;
        EXPECT_TRUE(back == expected) << DebugString(back).toStdString()
                                      << " != " << DebugString(expected).toStdString();
        // Matching values are not enough: leftover bytes would mean that writer and reader
        // disagree about the length of the value.
        EXPECT_TRUE(in.AtEnd());
    }
}

// A value that does not fit must raise an error and not be cut, wrapped or converted without
// notice. The message has to carry the column name passed to WriteValue, as that is how a caller
// can tell which of many columns was refused.
TEST(TdsEncode, ValuesThatDoNotFitAreRefusedNamingTheColumn) {
    struct Case {
        const char* Name;
        TypeInfo Type;
        RowValue Value;
    };
    // Several cases lie one step past a limit. 214748.3648 is 2^31 units, one more than smallmoney
    // holds; 1752-12-31 is the day before datetime begins; TicksPerDay is one more than the
    // 863999999999 accepted for time(7). decimal(5,2) ends at 999.99, so 1000 is refused although
    // it has only four digits.
    const Case cases[] = {
        {"tinyint overflow", T(TdsType::IntN, 1), int32_t(256)},
        {"int from text", T(TdsType::IntN, 4), QStringLiteral("1")},
        {"decimal(5,2) overflow", T(TdsType::DecimalN, 5, 5, 2), Decimal::Parse(u"1000")},
        {"smallmoney overflow", T(TdsType::MoneyN, 4), Decimal::Parse(u"214748.3648")},
        {"datetime before 1753", T(TdsType::DateTimeN, 8), Dt(1752, 12, 31)},
        {"smalldatetime after 2079", T(TdsType::DateTimeN, 4), Dt(2079, 6, 7)},
        {"time of 24 hours", T(TdsType::TimeN, 0, 0, 7), TimeSpan(TimeSpan::TicksPerDay)},
        {"varchar too long", T(TdsType::BigVarChar, 2), QStringLiteral("abc")},
        {"varbinary from text", T(TdsType::BigVarBinary, 10), QStringLiteral("abc")},
        {"int from fractional decimal", T(TdsType::IntN, 4), Decimal::Parse(u"1.5")},
        // SQL Server stores no NaN or infinity; a value it cannot hold must not be sent.
        {"float NaN", T(TdsType::FltN, 8), std::numeric_limits<double>::quiet_NaN()},
        {"float infinity", T(TdsType::FltN, 8), -std::numeric_limits<double>::infinity()},
        {"real NaN", T(TdsType::FltN, 4), std::numeric_limits<float>::quiet_NaN()},
        {"real infinity", T(TdsType::FltN, 4), std::numeric_limits<float>::infinity()},
        {"real from a double beyond its range", T(TdsType::FltN, 4), 1e300},
        {"decimal from NaN", T(TdsType::DecimalN, 17, 38, 2), std::numeric_limits<double>::quiet_NaN()},
        {"sql_variant NaN", T(TdsType::SsVariant, 8016), std::numeric_limits<double>::quiet_NaN()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ByteWriter w;
        TextCodecs codecs;
        try {
            WriteValue(w, c.Type, c.Value, codecs, QStringLiteral("column Amount"));
            // ADD_FAILURE records the failure and carries on, so the remaining cases still run;
            // FAIL would leave the test at the first one.
            ADD_FAILURE() << "no error";
        } catch (const TdsException& e) {
            EXPECT_NE(std::string(e.what()).find("column Amount"), std::string::npos) << e.what();
        }
    }
}

// A sort id other than 0 decides the code page even against the locale: 0x00D00409 gives 1252 with
// id 0 or 52, but 437 with id 30 and 1250 with id 82. With sort id 0, the bit 0x04000000 gives
// 65001, and otherwise the locale in the low bits decides.
TEST(TdsCollation, CodePagesFollowSortIdLocaleAndUtf8Flag) {
    struct Case {
        Collation C;
        int CodePage;
    };
    const Case cases[] = {
        {{0x00D00409, 52}, 1252},                           // SQL_Latin1_General_CP1_CI_AS
        {{0x00D00409, 0}, 1252},                            // Latin1_General_CI_AS
        {{0x00D00411, 0}, 932},                             // Japanese_CI_AS
        {{0x00D00419, 0}, 1251},                            // Cyrillic_General_CI_AS
        {{0x00D00405, 0}, 1250},                            // Czech_CI_AS
        {{0x00D00804, 0}, 936},                             // Chinese_PRC_CI_AS
        {{0x00D00404, 0}, 950},                             // Chinese_Taiwan
        {{0x00D00412, 0}, 949},                             // Korean_Wansung
        {{0x00D0041E, 0}, 874},                             // Thai
        {{0x04D00409, 0}, 65001},                           // Latin1_General_100_CI_AS_SC_UTF8
        {{0x00D00409, 30}, 437},                            // SQL_Latin1_General_CP437_BIN
        {{0x00D00409, 82}, 1250}, {{0x00D00442, 0}, 1250},  // Turkmen_100_CI_AS
        {{0x00D0042C, 0}, 1254},                            // Azeri_Latin_100_CI_AS
        {{0x00D0082C, 0}, 1251},                            // Azeri_Cyrillic_100_CI_AS
        {{0x00D00425, 0}, 1257},                            // Estonian_CI_AS
    };
    // std::hex stays in force for the whole message, so the sort id is printed in hex as well: 52
    // appears as 34.
    for (const auto& c : cases)
        EXPECT_EQ(c.C.CodePage(), c.CodePage) << std::hex << c.C.Info << " " << int(c.C.SortId);
}

// FromName has to rebuild the same number the server would send, since Collation values are
// compared bit for bit. Names are matched without regard to case, and a name that cannot be
// resolved gives nullopt, not a default.
TEST(TdsCollation, NamesGiveTheCollationTheServerSends) {
    struct Case {
        const char* Name;
        std::optional<Collation> Expected;
        int CodePage;
    };
    // The number is a sum of parts. Latin1_General_100_CI_AS_SC_UTF8 is 0x20000000 for version
    // 100, 0x04000000 for UTF-8, 0x00D00000 for CI_AS and the locale 0x0409, together 0x24D00409.
    // CS in place of CI clears 0x00100000, AI in place of AS sets 0x00200000, and BIN has
    // 0x01000000 in place of these. The SQL_ names also need their sort id, such as 106 for
    // CP1251. A CodePage of 0 belongs to the unresolved names and is not compared.
    const Case cases[] = {
        {"Latin1_General_CI_AS", Collation{0x00D00409, 0}, 1252},
        {"latin1_general_ci_as", Collation{0x00D00409, 0}, 1252},
        {"SQL_Latin1_General_CP1_CI_AS", Collation{0x00D00409, 52}, 1252},
        {"SQL_Latin1_General_CP1251_CI_AS", Collation{0x00D00409, 106}, 1251},
        {"SQL_Latin1_General_CP850_BIN", Collation{0x01000409, 40}, 850},
        {"Japanese_CI_AS", Collation{0x00D00411, 0}, 932},
        {"Japanese_XJIS_140_CS_AS_KS_WS", Collation{0x30000411, 0}, 932},
        {"Cyrillic_General_CI_AI", Collation{0x00F00419, 0}, 1251},
        {"Chinese_PRC_Stroke_CI_AS", Collation{0x00D20804, 0}, 936},
        {"German_PhoneBook_100_CS_AS", Collation{0x20C10407, 0}, 1252},
        {"Latin1_General_BIN", Collation{0x01000409, 0}, 1252},
        {"Latin1_General_100_BIN2_UTF8", Collation{0x26000409, 0}, 65001},
        {"Latin1_General_100_CI_AS_SC_UTF8", Collation{0x24D00409, 0}, 65001},
        {"Vietnamese_90_CI_AS", Collation{0x10D0042A, 0}, 1258},
        // Names whose collation cannot be told from its name here.
        {"Latin1_General_100_CI_AS_SC", std::nullopt, 0},
        {"Japanese_Bushu_Kakusu_140_CI_AS_VSS", std::nullopt, 0},
        {"Klingon_CI_AS", std::nullopt, 0},
        {"SQL_Klingon_CP1_CI_AS", std::nullopt, 0},
        {"Latin1_General", std::nullopt, 0},
        {"Latin1_General_CI", std::nullopt, 0},
        {"CI_AS", std::nullopt, 0},
        {"", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto collation = Collation::FromName(QString::fromLatin1(c.Name));
        EXPECT_EQ(collation, c.Expected);
        // EXPECT_EQ does not stop the loop, so the optional may be empty here, either as expected
        // or after a failure, and must not be dereferenced unchecked.
        if (collation) {
            EXPECT_EQ(collation->CodePage(), c.CodePage);
        }
    }
}

TEST(TdsCollation, Cp1258KeepsItsLastCharacterAndAnyAfterABadByte) {
    // One codec serves all three calls, so a letter held back at the end of one text must be
    // delivered in that call and not turn up in the next.
    TextCodec codec(1258);
    // "a", "e" + combining acute (0xEC), then "o" last
    EXPECT_EQ(codec.Decode(QByteArray("a e\xec o")), QStringLiteral("a \u00e9 o"));
    // The whole input is one letter that could still take a combining mark. With nothing after it,
    // the decoder has to be flushed or the result would be empty.
    EXPECT_EQ(codec.Decode(QByteArray("\xe0")), QStringLiteral("\u00e0"));
    // 0x81 is not a cp1258 character: the letter held back before it stays
    EXPECT_EQ(codec.Decode(QByteArray("x\xe0\x81y")), QStringLiteral("x\u00e0?y"));
}

// Windows-1252 assigns no character to 0x81, 0x8D, 0x8F, 0x90 and 0x9D. These bytes too must
// decode to something that encodes back to the same byte, or binary-like data in varchar columns
// would change on a round trip.
TEST(TdsCollation, Cp1252KeepsEveryByte) {
    TextCodec codec(1252);
    QByteArray all;
    // Starts at 1, so the zero byte is left out and 255 bytes remain. The size check below then
    // shows that each byte became exactly one UTF-16 unit.
    for (int b = 1; b < 256; ++b)
        all.append(char(b));
    const QString text = codec.Decode(all);
    EXPECT_EQ(text.size(), 255);
    EXPECT_EQ(codec.Encode(text), all);
}

// Checks the fixed part of the message and the table of offsets that points into the text behind
// it. A table entry is two 16-bit numbers, the offset in bytes from the start of the message and
// the length in characters.
TEST(TdsLogin, Login7LayoutWithSqlLogin) {
    SecureString password(u"ab");
    password.MakeReadOnly();
    Login7Request q;
    q.PacketSize = 8000;
    q.HostName = QStringLiteral("ws");
    q.UserName = QStringLiteral("sa");
    // The request keeps a pointer, so the password object has to outlive the BuildLogin7 call.
    q.Password = &password;
    q.AppName = QStringLiteral("Vantrel");
    q.ServerName = QStringLiteral("srv");
    q.Database = QStringLiteral("db");
    auto b = BuildLogin7(q);
    // memcpy is used because the offsets read need not be aligned for the type. The bytes are
    // taken in host order, so these tests expect a little-endian machine, like the message itself.
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, &b[at], 4);
        return v;
    };
    auto u16 = [&](size_t at) {
        uint16_t v;
        std::memcpy(&v, &b[at], 2);
        return v;
    };
    EXPECT_EQ(u32(0), b.size());
    EXPECT_EQ(u32(4), 0x74000004u);
    EXPECT_EQ(u32(8), 8000u);
    EXPECT_EQ(b[27] & 0x10, 0);  // no extension
    // The fixed part ends at 94: its last field, the long SSPI length, starts at 90 and takes 4
    // bytes. An offset of 94 therefore means that no gap lies before the first text.
    EXPECT_EQ(u16(36), 94);      // host name right after the fixed part
    EXPECT_EQ(u16(38), 2);
    // Follows an entry to its text: slot holds the byte offset and slot + 2 the number of UTF-16
    // units, so neither needs converting for the QString constructor.
    auto text = [&](size_t slot) { return QString(reinterpret_cast<const QChar*>(&b[u16(slot)]), u16(slot + 2)); };
    EXPECT_EQ(text(36), QStringLiteral("ws"));
    EXPECT_EQ(text(40), QStringLiteral("sa"));
    EXPECT_EQ(text(48), QStringLiteral("Vantrel"));
    EXPECT_EQ(text(52), QStringLiteral("srv"));
    EXPECT_EQ(text(68), QStringLiteral("db"));
    // The password is stored scrambled: the two halves of a byte are swapped and the result is
    // XORed with 0xA5. For 'a', 0x61 becomes 0x16 and then 0xB3; a zero high byte becomes 0xA5
    // itself. The length beside the offset still counts characters, here 2, not the 4 bytes.
    const size_t pw = u16(44);
    EXPECT_EQ(u16(46), 2);
    EXPECT_EQ(b[pw], 0xB3);      // 'a'
    EXPECT_EQ(b[pw + 1], 0xA5);  // high byte 0
    EXPECT_EQ(b[pw + 2], 0x83);  // 'b' = 0x62 -> 0x26 ^ 0xA5
    EXPECT_EQ(u16(80), 0);       // no SSPI
}

// With a federated login the user name is left out even when the request has one, and the message
// ends with a feature block that announces the token sent later.
TEST(TdsLogin, Login7AnnouncesFederatedAuthentication) {
    Login7Request q;
    q.FedAuth = true;
    q.FedAuthEcho = true;
    q.UserName = QStringLiteral("ignored");
    auto b = BuildLogin7(q);
    uint16_t ext, extLen, user;
    std::memcpy(&ext, &b[56], 2);
    std::memcpy(&extLen, &b[58], 2);
    std::memcpy(&user, &b[42], 2);
    EXPECT_EQ(b[27] & 0x10, 0x10);
    EXPECT_EQ(extLen, 4);
    EXPECT_EQ(user, 0);  // no user name with a token
    uint32_t feature;
    // The extension is reached in two steps. The entry at 56 points to a 4-byte number, and that
    // number is the offset of the feature block, so extLen is 4 whatever the size of the block.
    std::memcpy(&feature, &b[ext], 4);
    ASSERT_LT(feature + 7, b.size() + 1);
    EXPECT_EQ(b[feature], 0x02);  // FEDAUTH
    // The block is one id byte, a 4-byte data length, the data and the end mark 0xFF. With 2 bytes
    // of data the end mark stands at feature + 7, and the message stops right after it.
    uint32_t len;
    std::memcpy(&len, &b[feature + 1], 4);
    EXPECT_EQ(len, 2u);
    EXPECT_EQ(b[feature + 5], 0x05);  // library 2 (MSAL workflow) << 1 | echo
    EXPECT_EQ(b[feature + 6], 0x03);
    EXPECT_EQ(b[feature + 7], 0xFF);
    EXPECT_EQ(feature + 8, b.size());
}

TEST(TdsLogin, Login7OfAnIntegratedLoginCarriesItsSspiTokenAndFlags) {
    // One size on either side of the 16-bit limit of 65535: 300 fits the short length field, 70000
    // does not.
    for (const qsizetype size : {qsizetype(300), qsizetype(70000)}) {
        SCOPED_TRACE(size);
        Login7Request q;
        q.Integrated = true;
        q.HostName = QStringLiteral("ws");
        q.UserName = QStringLiteral("ignored");
        q.Sspi = QByteArray(size, 'k');
        auto b = BuildLogin7(q);
        uint16_t user, sspi, sspiLength;
        uint32_t sspiLong;
        std::memcpy(&user, &b[42], 2);
        std::memcpy(&sspi, &b[78], 2);
        std::memcpy(&sspiLength, &b[80], 2);
        std::memcpy(&sspiLong, &b[90], 4);
        EXPECT_EQ(b[24], 0xE0);  // use the database, fail without it, set the language
        EXPECT_EQ(b[25], 0x83);  // fail without the language, ODBC, integrated security
        EXPECT_EQ(user, 0);
        // A token of 64 KB or more gives its length in the long field.
        EXPECT_EQ(sspiLength, size > 0xFFFF ? 0xFFFF : size);
        EXPECT_EQ(sspiLong, size > 0xFFFF ? uint32_t(size) : 0u);
        // Has to be an ASSERT: the next line reads size bytes from the token's offset and would
        // run past the buffer if the message were shorter. It also shows that the token comes
        // last, so no later offset is pushed out of reach by a large token.
        ASSERT_EQ(b.size(), sspi + size_t(size));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&b[sspi]), size), q.Sspi);
    }
}

// Offsets are 16 bits wide. After the fixed 94 bytes and 80,000 bytes of application name, the
// server name would start at 80094, which cut to 16 bits is 14558, a place inside the application
// name. BuildLogin7 has to throw and not send such a message.
TEST(TdsLogin, Login7TextsBeyondTheReachOfItsOffsetsAreRefused) {
    Login7Request q;
    q.AppName = QString(40000, QLatin1Char('a'));  // 80,000 bytes: what follows lies beyond 64 KB
    q.ServerName = QStringLiteral("srv");
    try {
        BuildLogin7(q);
        ADD_FAILURE() << "a login message with offsets cut to 16 bits was built";
    } catch (const TdsException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("too long for a SQL Server login message"))) << e.what();
    }
}

TEST(TdsLogin, PreloginRequestsEncryptionAndReadsTheReply) {
    // Feeds the client's own request to the reply parser, which works because both directions use
    // the same option layout.
    auto request = ParsePrelogin(BuildPrelogin(true));
    EXPECT_EQ(request.Encryption, EncryptionOption::On);
    EXPECT_TRUE(request.FedAuthRequired);
    // A server's reply: VERSION 16.0, ENCRYPTION REQ, terminator.
    auto reply = ParsePrelogin(HexVector("00 000b 0006 01 0011 0001 ff 10000000 0000 03"));
    EXPECT_EQ(reply.Encryption, EncryptionOption::Required);
    EXPECT_EQ(reply.Version, 0x10000000u);
    // The entry points to offset 0x50 = 80, far behind the end of the message, and must be refused
    // before anything is read there.
    EXPECT_THROW(ParsePrelogin(HexVector("00 0050 0006 ff")), TdsException);
}

TEST(TdsLogin, AServerNonceIsEchoedAfterTheFederatedToken) {
    // PRELOGIN reply: ENCRYPTION ON, FEDAUTHREQUIRED 1, NONCEOPT of 32 bytes.
    std::vector<uint8_t> reply = HexVector("01 0010 0001 06 0011 0001 07 0012 0020 ff 01 01");
    for (int i = 0; i < 32; ++i)
        reply.push_back(uint8_t(0xA0 + i));
    const PreloginReply parsed = ParsePrelogin(reply);
    ASSERT_EQ(parsed.Nonce.size(), 32);
    // The cast is needed because the elements of a QByteArray are char, which may be signed, and
    // 0xBF would then compare as a negative number.
    EXPECT_EQ(uint8_t(parsed.Nonce[31]), 0xA0 + 31);

    const auto withNonce = BuildFedAuthToken(u"ab", parsed.Nonce);
    // DataLen, token length, token, nonce
    ASSERT_EQ(withNonce.size(), 4u + 4u + 4u + 32u);
    uint32_t dataLen, tokenLen;
    std::memcpy(&dataLen, withNonce.data(), 4);
    std::memcpy(&tokenLen, withNonce.data() + 4, 4);
    // DataLen does not count itself: 4 bytes of token length, 4 bytes for "ab" in UTF-16 and 32 of
    // nonce make 40, while the whole message is 44. The nonce therefore starts at byte 12.
    EXPECT_EQ(dataLen, 4u + 4u + 32u);
    EXPECT_EQ(tokenLen, 4u);
    EXPECT_EQ(withNonce[12], 0xA0);
    EXPECT_EQ(withNonce.back(), 0xA0 + 31);

    // An empty nonce adds nothing at all, not even a length, which leaves the 12 bytes before it.
    // That is also what ParsePrelogin leads to when the reply has no nonce option, as the next
    // check shows.
    const auto withoutNonce = BuildFedAuthToken(u"ab", {});
    EXPECT_EQ(withoutNonce.size(), 12u);
    EXPECT_TRUE(ParsePrelogin(HexVector("01 0006 0001 ff 01")).Nonce.isEmpty());
    // A nonce of another length is a damaged reply.
    EXPECT_THROW(ParsePrelogin(HexVector("07 0006 0002 ff abcd")), TdsException);
}

TEST(TdsLogin, DataSourcesAreParsed) {
    struct Case {
        const char* Text;
        const char* Host;
        int Port;
        const char* Instance;
    };
    // Port -1 stands for a port that was not given, which ParseDataSource reports as an empty
    // optional and not as 1433. Blanks around the parts and a tcp: prefix in either case are
    // dropped, and "." and "(local)" both become localhost, with or without an instance.
    const Case cases[] = {
        {"srv", "srv", -1, ""},
        {"srv,1444", "srv", 1444, ""},
        {" tcp:srv.example.com , 1500 ", "srv.example.com", 1500, ""},
        {"srv\\SQLEXPRESS", "srv", -1, "SQLEXPRESS"},
        {".", "localhost", -1, ""},
        {"(local)\\inst", "localhost", -1, "inst"},
        {"TCP:10.0.0.5,1433", "10.0.0.5", 1433, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        ServerAddress a = ParseDataSource(QString::fromUtf8(c.Text));
        EXPECT_EQ(a.Host, QString::fromUtf8(c.Host));
        EXPECT_EQ(a.Port ? int(*a.Port) : -1, c.Port);
        EXPECT_EQ(a.Instance, QString::fromUtf8(c.Instance));
    }
    // 70000 is a number but lies above the highest port, 65535. The last two texts have a valid
    // form around an empty host name, which is refused as well.
    for (const char* bad : {"", "srv,abc", "srv,70000", "tcp:", ",1433"})
        EXPECT_THROW(ParseDataSource(QString::fromUtf8(bad)), TdsException) << bad;
}

// The hint is added only when the name is a host, a single colon and digits. "fe80::1" has two
// colons and looks like an IPv6 address, and "sqlhost:" has no port to repeat, so both get the
// plain message.
TEST(TdsLogin, AHostNotFoundWrittenWithAColonAndPortIsToldToUseAComma) {
    const char* const whole = "Check the server name and the network connection.";
    const struct {
        const char* Host;
        const char* Hint;  // "" for none
    } cases[] = {
        {"localhost:1433", " To give a port, write it after a comma: localhost,1433."},
        {"sql.example.com:14330", " To give a port, write it after a comma: sql.example.com,14330."},
        {"sqlhost", ""},
        {"sqlhost:", ""},
        {"sqlhost:port", ""},
        {":1433", ""},
        {"fe80::1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Host);
        const QString host = QString::fromUtf8(c.Host);
        EXPECT_EQ(HostNotFoundText(host, QStringLiteral("Name or service not known")),
                  QStringLiteral("The server name ") + host + QStringLiteral(" could not be found (Name or service not "
                                                                             "known). ") +
                      QString::fromUtf8(whole) + QString::fromUtf8(c.Hint));
    }
}

// Runs the real Socket up to the name lookup, which has to fail because the colon and port are
// still part of the host name. The port passed separately does not change this.
TEST(TdsLogin, ConnectingToHostColonPortFailsWithTheCommaHint) {
    Socket socket;
    try {
        socket.Connect(QStringLiteral("localhost:1433"), 1433, WaitLimit{});
        FAIL() << "localhost:1433 was found";
    } catch (const TdsException& failure) {
        // Only the beginning and the end are compared, because the text in brackets between them
        // comes from the system's resolver and differs by platform and language.
        EXPECT_TRUE(failure.Message().startsWith(u"The server name localhost:1433 could not be found ("))
            << failure.Message().toStdString();
        EXPECT_TRUE(failure.Message().endsWith(u" To give a port, write it after a comma: localhost,1433."))
            << failure.Message().toStdString();
    }
}

TEST(TdsLogin, BrowserReplyGivesTheInstancePort) {
    // The instance that is asked for comes second, so a parser that returns the first tcp entry
    // would give 1500 and fail. The two instances are separated by a double semicolon.
    QByteArray body =
        "ServerName;HOST;InstanceName;OTHER;IsClustered;No;Version;16.0;tcp;1500;;"
        "ServerName;HOST;InstanceName;SQLEXPRESS;IsClustered;No;Version;16.0;tcp;49172;;";
    QByteArray reply;
    // A reply starts with 0x05 and the length of the body in two bytes, low byte first.
    reply.append(char(0x05));
    reply.append(char(body.size() & 0xFF));
    reply.append(char(body.size() >> 8));
    reply.append(body);
    // The name is asked for in lower case although the reply has it in upper case: instance names
    // are compared without regard to case. An unknown instance gives nullopt and no exception.
    EXPECT_EQ(BrowserTcpPort(reply, QStringLiteral("sqlexpress")), 49172);
    EXPECT_EQ(BrowserTcpPort(reply, QStringLiteral("missing")), std::nullopt);
    // The literal is split because "\x04A" would be read as the single hex escape 0x4A. The length
    // 3 is given because the request ends in a zero byte, which a constructor that looks for the
    // end of the string would drop.
    EXPECT_EQ(BrowserRequest(QStringLiteral("A")), QByteArray("\x04"
                                                              "A\0",
                                                              3));
}

TEST(TdsSettings, ConnectionTextRoundTrips) {
    // Covers the spellings a user may type: a quoted value that contains a semicolon, "yes" for a
    // boolean, SSPI for integrated security, and Server and Database as other names for DataSource
    // and InitialCatalog.
    SqlConnectionStringBuilder b(
        QStringLiteral("Server=tcp:db.example.com,1433; Database='My;Db'; Encrypt=True; TrustServerCertificate=yes;"
                       "Integrated Security=SSPI; Application Name=Vantrel; Connect Timeout=60"));
    EXPECT_EQ(b.DataSource, QStringLiteral("tcp:db.example.com,1433"));
    EXPECT_EQ(b.InitialCatalog, QStringLiteral("My;Db"));
    EXPECT_TRUE(b.TrustServerCertificate);
    EXPECT_TRUE(b.IntegratedSecurity);
    EXPECT_EQ(b.ConnectTimeout, 60);
    SqlConnectionStringBuilder again(b.ToString());
    // Equal texts alone could hide a value damaged in the same way twice, so the catalog, whose
    // semicolon needs quoting, is checked again on the second builder.
    EXPECT_EQ(again.ToString(), b.ToString());
    EXPECT_EQ(again.InitialCatalog, QStringLiteral("My;Db"));
    // A password in the connection text is refused, not ignored, and so are an unknown key and a
    // timeout that is not a number.
    EXPECT_THROW(SqlConnectionStringBuilder(QStringLiteral("Server=x;Password=secret")), TdsException);
    EXPECT_THROW(SqlConnectionStringBuilder(QStringLiteral("Server=x;Colour=blue")), TdsException);
    EXPECT_THROW(SqlConnectionStringBuilder(QStringLiteral("Connect Timeout=soon")), TdsException);
}

TEST(TdsParameters, TypesFollowValuesOrTheGivenType) {
    struct Case {
        SqlParameter P;
        const char* Declaration;
    };
    // An empty type means that the type is to be taken from the value. Size 0 means not given, and
    // -1 asks for the (max) form.
    auto p = [](RowValue v, std::optional<SqlDbType> t = {}, int size = 0) {
        SqlParameter s;
        s.ParameterName = QStringLiteral("@p");
        s.Value = std::move(v);
        s.DbType = t;
        s.Size = size;
        return s;
    };
    // Lengths worked out from a value are not exact: one character gives nvarchar(4000) and 10
    // bytes give varbinary(8000), so the declaration stays the same as short values vary. At 4001
    // characters it changes to nvarchar(max). The scale of a decimal does follow the value: 1.25
    // gives decimal(38,2). A null has no type of its own and goes as nvarchar(4000).
    const Case cases[] = {
        {p(int32_t(1)), "int"},
        {p(int64_t(1)), "bigint"},
        {p(uint8_t(1)), "tinyint"},
        {p(true), "bit"},
        {p(Decimal::Parse(u"1.25")), "decimal(38,2)"},
        {p(QStringLiteral("x")), "nvarchar(4000)"},
        {p(QString(4001, QLatin1Char('x'))), "nvarchar(max)"},
        {p(QByteArray(10, 'x')), "varbinary(8000)"},
        {p(DbNull{}), "nvarchar(4000)"},
        {p(Dt(2000, 1, 1)), "datetime2(7)"},
        {p(TimeSpan(1)), "time(7)"},
        {p(QStringLiteral("C:\\b.bak"), SqlDbType::NVarChar, 4000), "nvarchar(4000)"},
        {p(QStringLiteral("x"), SqlDbType::VarChar, -1), "varchar(max)"},
        {p(Dt(2000, 1, 1), SqlDbType::Date), "date"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeDeclaration(ParameterTypeOf(c.P, Collation::Default())), QString::fromUtf8(c.Declaration));
}

TEST(TdsBulk, TableNamesAreCheckedAndQuoted) {
    // An accepted name comes back unchanged, with its brackets and spaces. Inside brackets "]]"
    // stands for one closing bracket and does not end the name.
    for (const char* good : {"#scramble", "dbo.People", "[dbo].[Odd ]]name]", "db.dbo.t", "[a b]"})
        EXPECT_EQ(CheckTableName(QString::fromUtf8(good)), QString::fromUtf8(good));
    // Refused are an empty name or part, an unclosed bracket, a leading digit, five parts, and
    // characters such as ";" or "-" outside brackets. The error is std::invalid_argument and not
    // TdsException, so a handler for TdsException alone must not be expected to see it.
    for (const char* bad : {"", "t; DROP TABLE x", "a..b", "[open", "1abc", "a.b.c.d.e", "t--"})
        EXPECT_THROW(CheckTableName(QString::fromUtf8(bad)), std::invalid_argument) << bad;
    // QuoteName is the opposite direction: it takes a raw name, doubles each closing bracket and
    // adds the outer pair. A name that is already quoted would be quoted a second time.
    EXPECT_EQ(QuoteName(QStringLiteral("a]b")), QStringLiteral("[a]]b]"));
}
