/*
 * Checks how FillValues turns a loosely typed RowValue into what a column type accepts, and how it
 * writes values out as keys, display texts and plain texts. Small builders make the inputs; tables
 * of cases pass through Convert, and the results are compared by their debugging text, which tells
 * apart values that compare equal but are stored differently. Later tests tie the methods to each
 * other: Convert to ClrType, MixKey to Mix over Key, and a temporary input to a copied one. Random
 * texts come from generators with fixed seeds, so a failing case comes back on the next run.
 */
#include "Fernlot/FernlotException.h"
#include "Fernlot/FillSeeds.h"
#include "Fernlot/FillValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Vantrel::Fernlot;
using namespace Vantrel::Platform;

namespace {

RowValue Txt(const char16_t* text) { return QString::fromUtf16(text); }
// Parsing from text keeps the scale as written, so "12.50" and "12.5" are two different expected
// values. A double literal could not carry that difference.
RowValue Dec(const char16_t* text) { return Decimal::Parse(QString::fromUtf16(text)); }
RowValue Hex(const char* hex) { return QByteArray::fromHex(hex); }
// The last argument counts ticks of 100 nanoseconds within the second: 2'500'000 is a quarter of a
// second, and 9'999'999 is the last tick before the next one.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int64_t f = 0) {
    return DateTime(y, mo, d, h, mi, s, f);
}
// The date-time is the local clock reading, not UTC, and the offset may be negative: -330 minutes
// gives -05:30.
DateTimeOffset Off(DateTime clock, int minutes) {
    return DateTimeOffset(clock, TimeSpan(minutes * TimeSpan::TicksPerMinute));
}
TimeSpan Span(int h, int m, int s, int64_t f = 0) { return TimeSpan::FromParts(0, h, m, s, f); }
FillType T(const char* text) { return FillType::Parse(QString::fromLatin1(text)); }
// Expectations compare this text rather than the variants themselves, so a wrong scale or offset
// fails even where operator== would call the two values equal.
std::string Show(const RowValue& v) { return DebugString(v).toStdString(); }

// No two of its sixteen bytes are alike, so a swapped byte order shows up at once in the varbinary
// case.
const Guid SampleGuid = Guid::Parse(u"00112233-4455-6677-8899-aabbccddeeff");

// The list includes timestamp, rowversion and geography, for which Convert refuses a real value.
// Null must therefore be handled before the type is judged. DbNull also comes back as Absent, so
// the two kinds of null merge here.
TEST(FillValuesConvert, NullStaysNullForEveryFamily) {
    for (const char* type :
         {"int", "decimal(9,2)", "float", "bit", "nvarchar(10)", "varbinary(5)", "date", "datetime", "datetimeoffset",
          "time", "uniqueidentifier", "xml", "sql_variant", "timestamp", "rowversion", "geography", ""}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(KindOf(FillValues::Convert(RowValue{}, T(type), QStringLiteral("c"))), RowValueKind::Absent);
        EXPECT_EQ(KindOf(FillValues::Convert(DbNull{}, T(type), QStringLiteral("c"))), RowValueKind::Absent);
    }
}

// The C++ type of the expected value matters as much as its number: uint8_t(255) and int32_t(255)
// are different kinds, and the runner checks the kind.
struct ConvertCase {
    const char* what;
    RowValue input;
    const char* type;
    RowValue expected;
};

// ASSERT_NO_THROW returns from this helper on an exception, so the rows after a throwing one are
// not run. The trace line names the row by its label and type.
void RunConvertCases(const std::vector<ConvertCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " into " + c.type);
        RowValue actual;
        ASSERT_NO_THROW(actual = FillValues::Convert(c.input, T(c.type), QStringLiteral("Col")));
        // Kind, value, decimal scale and offset all show in the debugging text.
        EXPECT_EQ(Show(actual), Show(c.expected));
        // Holds Convert to the kind that ClrType promises for the column. Null inputs do not
        // belong in these tables, since they come back as Absent whatever the type is.
        EXPECT_EQ(KindOf(actual), FillValues::ClrType(T(c.type)));
    }
}

// Halves round away from zero (12.5 gives 13, -2.5 gives -3), and values out of range stop at the
// nearest limit: 300 into tinyint gives 255, and 123456 into decimal(6,2) gives 9999.99, the
// largest number with six digits of which two are decimals. The scale is an upper bound and is not
// padded, so 0.1 into decimal(5,3) stays 0.1. Decimal holds 28 decimals, so a column scale of 30
// still rounds at the 28th.
TEST(FillValuesConvert, Numbers) {
    RunConvertCases({
        {"text 12.5", Txt(u"12.5"), "int", int32_t(13)},
        {"double -2.5", -2.5, "int", int32_t(-3)},
        {"300", int32_t(300), "tinyint", uint8_t(255)},
        {"-1", int32_t(-1), "tinyint", uint8_t(0)},
        {"flag true", true, "int", int32_t(1)},
        {"flag false", false, "bigint", int64_t(0)},
        {"padded text", Txt(u"  42 "), "smallint", int16_t(42)},
        {"-40000", int64_t(-40000), "smallint", int16_t(-32768)},
        {"1e20", Dec(u"1e20"), "bigint", int64_t(std::numeric_limits<int64_t>::max())},
        {"float 2.5", 2.5f, "bigint", int64_t(3)},
        {"text 1e3", Txt(u"1e3"), "int", int32_t(1000)},
        {"1234.5678", Dec(u"1234.5678"), "decimal(6,2)", Dec(u"1234.57")},
        {"123456", int32_t(123456), "decimal(6,2)", Dec(u"9999.99")},
        {"-123456", int32_t(-123456), "decimal(6,2)", Dec(u"-9999.99")},
        {"text 1e3", Txt(u"1e3"), "decimal(9,2)", Dec(u"1000")},
        {"double 0.1", 0.1, "decimal(5,3)", Dec(u"0.1")},
        {"float 0.1", 0.1f, "decimal(9,4)", Dec(u"0.1")},
        {"over smallmoney", Txt(u"214748.36475"), "smallmoney", Dec(u"214748.3647")},
        {"money", Dec(u"1.23456"), "money", Dec(u"1.2346")},
        {"scale 38", Dec(u"0.5"), "decimal(38,38)", Dec(u"0.5")},
        {"scale beyond 28", Txt(u"0.12345678901234567890123456789"), "decimal(38,30)",
         Dec(u"0.1234567890123456789012345679")},
        {"text 1.5", Txt(u"1.5"), "float", 1.5},
        {"decimal 0.1", Dec(u"0.1"), "real", 0.1f},
        {"not clamped", int64_t(10'000'000'000'000), "float", 1e13},
        {"flag", true, "float", 1.0},
        {"tinyint", uint8_t(7), "real", 7.0f},
    });
}

// Words match without regard to case or blanks around them. Numbers are true when they are not
// zero, and -0.1 shows that this is tested before any rounding, which would have made it 0 and so
// false.
TEST(FillValuesConvert, Flags) {
    RunConvertCases({
        {"YES with blanks", Txt(u"  YES "), "bit", true},
        {"y", Txt(u"y"), "bit", true},
        {"True", Txt(u"True"), "bit", true},
        {"1", Txt(u"1"), "bit", true},
        {"N", Txt(u"N"), "bit", false},
        {"no", Txt(u"no"), "bit", false},
        {"FALSE", Txt(u"FALSE"), "bit", false},
        {"0 text", Txt(u"0"), "bit", false},
        {"double 0", 0.0, "bit", false},
        {"int 5", int32_t(5), "bit", true},
        {"decimal -0.1", Dec(u"-0.1"), "bit", true},
        {"flag", false, "bit", false},
    });
}

// Blanks at the end are removed just when the text was cut: "ab  cd" into varchar(3) is cut to "ab
// " and becomes "ab", while "ab  " into varchar(10) fits and keeps its blanks. The n of
// nvarchar(n) counts UTF-16 units, so a character outside the basic plane needs two: after "a",
// nvarchar(2) has one unit left and drops the whole pair. Other kinds are written as text before
// the same cut.
TEST(FillValuesConvert, Texts) {
    RunConvertCases({
        {"cut then trimmed", Txt(u"abcdef  "), "char(4)", Txt(u"abcd")},
        {"inner blanks", Txt(u"ab  cd"), "varchar(3)", Txt(u"ab")},
        {"leading blank kept", Txt(u" ab"), "varchar(10)", Txt(u" ab")},
        {"short text not trimmed", Txt(u"ab  "), "varchar(10)", Txt(u"ab  ")},
        {"unicode cut", Txt(u"abcdef"), "nvarchar(3)", Txt(u"abc")},
        {"no length", Txt(u"abcdef  "), "nvarchar(max)", Txt(u"abcdef  ")},
        {"text type", Txt(u"abcdef  "), "text", Txt(u"abcdef  ")},
        // varchar(n) holds n bytes: cut to whole characters that fit in UTF-8.
        {"two-byte character", Txt(u"h\u00e9llo"), "varchar(2)", Txt(u"h")},
        {"two-byte character fits", Txt(u"h\u00e9llo"), "varchar(3)", Txt(u"h\u00e9")},
        {"three-byte characters", Txt(u"\u65e5\u672c\u8a9e"), "char(7)", Txt(u"\u65e5\u672c")},
        {"four-byte character", Txt(u"a\U0001F600b"), "varchar(4)", Txt(u"a")},
        {"four-byte character fits", Txt(u"a\U0001F600b"), "varchar(5)", Txt(u"a\U0001F600")},
        {"bytes fit exactly", Txt(u"h\u00e9"), "varchar(3)", Txt(u"h\u00e9")},
        {"unicode counts units", Txt(u"h\u00e9llo"), "nvarchar(2)", Txt(u"h\u00e9")},
        {"no lone high surrogate", Txt(u"a\U0001F600b"), "nvarchar(2)", Txt(u"a")},
        {"pair kept whole", Txt(u"a\U0001F600b"), "nvarchar(3)", Txt(u"a\U0001F600")},
        {"int", int32_t(42), "nvarchar(max)", Txt(u"42")},
        {"date", At(2024, 3, 5), "varchar(20)", Txt(u"2024-03-05")},
        {"date-time drops fraction", At(2024, 3, 5, 14, 30, 0, 5), "varchar(30)", Txt(u"2024-03-05 14:30:00")},
        {"flag", true, "varchar(10)", Txt(u"true")},
        {"bytes", Hex("01ff"), "varchar(10)", Txt(u"01FF")},
        {"decimal keeps scale", Dec(u"12.50"), "varchar(10)", Txt(u"12.50")},
        {"double", 0.1, "varchar(10)", Txt(u"0.1")},
        {"guid", SampleGuid, "varchar(36)", Txt(u"00112233-4455-6677-8899-aabbccddeeff")},
        {"offset", Off(At(2024, 3, 5, 14, 30), 120), "nvarchar(40)", Txt(u"03/05/2024 14:30:00 +02:00")},
        {"time span", Span(8, 30, 0), "nvarchar(40)", Txt(u"08:30:00")},
        {"variant", Dec(u"1.50"), "sql_variant", Txt(u"1.50")},
        {"xml", Txt(u"a<b"), "xml", Txt(u"<value>a&lt;b</value>")},
        {"xml specials", Txt(u"&\"'>"), "xml", Txt(u"<value>&amp;&quot;&apos;&gt;</value>")},
        {"xml of number", int32_t(5), "xml", Txt(u"<value>5</value>")},
    });
}

// Text with a 0x prefix is read as hex digits, and other text becomes its UTF-8 bytes. Short
// values are not padded: one byte into binary(5) stays one byte. A guid has its first three groups
// written with the low byte first, so 00112233 becomes 33 22 11 00, while the last eight bytes
// keep their order. A number goes through its text, so 7 becomes 0x37, the character "7".
TEST(FillValuesConvert, Bytes) {
    RunConvertCases({
        {"hex cut", Txt(u"0x0A0B"), "varbinary(1)", Hex("0a")},
        {"upper X", Txt(u"0X0a"), "binary(5)", Hex("0a")},
        {"prefix only", Txt(u"0x"), "varbinary(4)", QByteArray()},
        {"utf-8", Txt(u"h\u00e9"), "varbinary(max)", Hex("68c3a9")},
        {"bytes cut", Hex("010203"), "binary(2)", Hex("0102")},
        {"guid", SampleGuid, "varbinary(16)", Hex("33221100554477668899aabbccddeeff")},
        {"int as text", int32_t(7), "varbinary(10)", Hex("37")},
        {"image", Hex("010203"), "image", Hex("010203")},
    });
}

// Dates outside the column's range move to its limit, but finer parts are cut, not rounded:
// 14:30:59.9 into smalldatetime is 14:30 and not 14:31. datetime keeps three decimals, so
// 1'234'567 ticks become 1'230'000. A value with an offset keeps its clock reading and loses the
// offset: 10:00 +02:00 becomes 10:00 +00:00, which is an instant two hours later.
TEST(FillValuesConvert, DatesAndTimes) {
    const DateTime late = At(2024, 3, 5, 14, 30, 59, 9'000'000);
    RunConvertCases({
        {"before datetime", At(1700, 1, 1), "datetime", At(1753, 1, 1)},
        {"after smalldatetime", At(2100, 1, 1), "smalldatetime", At(2079, 6, 6)},
        {"after date", DateTime::MaxValue, "date", At(9999, 12, 31)},
        {"late", late, "smalldatetime", At(2024, 3, 5, 14, 30)},
        {"late", late, "date", At(2024, 3, 5)},
        {"late", late, "datetime2(0)", At(2024, 3, 5, 14, 30, 59)},
        {"late", late, "datetime", late},
        {"ticks", At(2024, 3, 5, 1, 2, 3, 1'234'567), "datetime", At(2024, 3, 5, 1, 2, 3, 1'230'000)},
        {"ticks", At(2024, 3, 5, 1, 2, 3, 1'234'567), "datetime2(3)", At(2024, 3, 5, 1, 2, 3, 1'230'000)},
        {"ticks", At(2024, 3, 5, 1, 2, 3, 1'234'567), "datetime2", At(2024, 3, 5, 1, 2, 3, 1'234'567)},
        {"text", Txt(u"2024-03-05 14:30:00"), "datetime2", At(2024, 3, 5, 14, 30)},
        {"iso text", Txt(u"2024-03-05"), "date", At(2024, 3, 5)},
        {"offset clock kept", Off(At(2024, 3, 5, 23, 0), 300), "date", At(2024, 3, 5)},
        {"offset dropped", Off(At(2024, 3, 5, 10, 0), 120), "datetimeoffset", Off(At(2024, 3, 5, 10, 0), 0)},
        {"date-time", At(2024, 3, 5, 1, 2, 3, 1'234'567), "datetimeoffset(0)", Off(At(2024, 3, 5, 1, 2, 3), 0)},
        {"text", Txt(u"14:30:00.1234567"), "time(3)", Span(14, 30, 0, 1'230'000)},
        {"date-time", At(2024, 3, 5, 8, 30), "time", Span(8, 30, 0)},
        {"span", Span(8, 30, 15, 9'999'999), "time(0)", Span(8, 30, 15)},
        {"guid", SampleGuid, "uniqueidentifier", SampleGuid},
        {"guid text", Txt(u"{00112233-4455-6677-8899-AABBCCDDEEFF}"), "uniqueidentifier", SampleGuid},
        {"guid digits", Txt(u"00112233445566778899aabbccddeeff"), "uniqueidentifier", SampleGuid},
    });
    // Offsets compare by instant: check the offset itself too.
    RowValue o = FillValues::Convert(Off(At(2024, 3, 5, 10, 0), 120), T("datetimeoffset"), QStringLiteral("c"));
    EXPECT_EQ(std::get<DateTimeOffset>(o).OffsetMinutes(), 0);
    EXPECT_EQ(std::get<DateTimeOffset>(o).Clock(), At(2024, 3, 5, 10, 0));
}

// The message carries the type's name without its length or scale, so decimal(9,2) is reported as
// decimal, and it leaves the value out. Numbers must fit a Decimal before limits apply: 1e20 into
// bigint is brought down to the maximum, but 32 nines exceed Decimal and fail, as does 1e30 into
// float. timestamp, rowversion and geography get another message, since the type is refused and
// not the value.
TEST(FillValuesConvert, FailuresNameTheColumnAndType) {
    struct Case {
        RowValue input;
        const char* type;
        const char* message;
    };
    const std::vector<Case> cases = {
        {Txt(u"maybe"), "bit", "A value for column Price is not a bit."},
        {Txt(u"abc"), "int", "A value for column Price is not a int."},
        {Txt(u"1,000"), "decimal(9,2)", "A value for column Price is not a decimal."},
        {Txt(u"$5"), "money", "A value for column Price is not a money."},
        {std::numeric_limits<double>::quiet_NaN(), "decimal(9,2)", "A value for column Price is not a decimal."},
        {std::numeric_limits<double>::infinity(), "int", "A value for column Price is not a int."},
        {1e30, "float", "A value for column Price is not a float."},
        {Txt(u"99999999999999999999999999999999"), "bigint", "A value for column Price is not a bigint."},
        {Txt(u"0x0"), "varbinary(4)", "A value for column Price is not a varbinary."},
        {Txt(u"0xZZ"), "varbinary(4)", "A value for column Price is not a varbinary."},
        {Txt(u"not a date"), "datetime", "A value for column Price is not a datetime."},
        {int32_t(5), "date", "A value for column Price is not a date."},
        {Txt(u"25:00"), "time", "A value for column Price is not a time."},
        {Txt(u"xyz"), "uniqueidentifier", "A value for column Price is not a uniqueidentifier."},
        {At(2024, 1, 1), "int", "A value for column Price is not a int."},
        {Txt(u"abc"), "timestamp", "Fernlot can not make values for column Price."},
        {int32_t(1), "rowversion", "Fernlot can not make values for column Price."},
        {Txt(u"abc"), "geography", "Fernlot can not make values for column Price."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + ": " + Show(c.input));
        // ADD_FAILURE runs when Convert returns normally. An exception of another type is not
        // caught here and leaves the loop, so the remaining rows are then skipped.
        try {
            FillValues::Convert(c.input, T(c.type), QStringLiteral("Price"));
            ADD_FAILURE() << "no failure";
        } catch (const FernlotException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Type names match in any case, as INT shows. Types without a kind of their own fall back to Text,
// including timestamp, although Convert refuses to make values for it; a kind from ClrType does
// not mean that Convert will succeed.
TEST(FillValues, ClrTypeByFamilyAndName) {
    struct Case {
        const char* type;
        RowValueKind kind;
    };
    for (const Case& c : std::vector<Case>{{"tinyint", RowValueKind::Byte},
                                           {"smallint", RowValueKind::Int16},
                                           {"INT", RowValueKind::Int32},
                                           {"bigint", RowValueKind::Int64},
                                           {"decimal(9,2)", RowValueKind::Decimal},
                                           {"smallmoney", RowValueKind::Decimal},
                                           {"real", RowValueKind::Single},
                                           {"float(53)", RowValueKind::Double},
                                           {"bit", RowValueKind::Flag},
                                           {"varbinary(max)", RowValueKind::Bytes},
                                           {"date", RowValueKind::DateTime},
                                           {"smalldatetime", RowValueKind::DateTime},
                                           {"datetimeoffset(3)", RowValueKind::DateTimeOffset},
                                           {"time", RowValueKind::TimeSpan},
                                           {"uniqueidentifier", RowValueKind::Guid},
                                           {"nvarchar(10)", RowValueKind::Text},
                                           {"xml", RowValueKind::Text},
                                           {"sql_variant", RowValueKind::Text},
                                           {"timestamp", RowValueKind::Text},
                                           {"hierarchyid", RowValueKind::Text}}) {
        EXPECT_EQ(FillValues::ClrType(T(c.type)), c.kind) << c.type;
    }
}

struct TextCase {
    RowValue value;
    // Not compared for null rows, whose key is checked against a separate string.
    const char16_t* key;
    const char16_t* display;  // nullptr: no display (NULL)
    // The plain form, equal to what Convert is expected to store in a long enough varchar or
    // nvarchar column: "true" for a flag, hex without 0x for bytes.
    const char16_t* text;
};

// The three forms differ most for times. With half a second and an offset of -330 minutes, the key
// has all seven decimals and a T, the display shortens them to .5, and the text drops the fraction
// and puts the month first. Keys of text are in upper case without blanks at the end, mapped
// character by character, so the sharp s stays and does not become SS. Doubles are written plainly
// up to 1e16 and with an exponent from 1e17; 1e9 as a float already has one.
TEST(FillValues, KeyDisplayAndTextTable) {
    // Built from a QChar because fromUtf16 stops at the first zero unit: the table's u"\0" would
    // turn into an empty text, which is the key of an empty string and not of null.
    const QString nul(QChar(u'\0'));
    const std::vector<TextCase> cases = {
        {RowValue{}, u"\0", nullptr, u""},
        {DbNull{}, u"\0", nullptr, u""},
        {Txt(u""), u"", u"", u""},
        {Txt(u"abc  "), u"ABC", u"abc  ", u"abc  "},
        {Txt(u"ABC"), u"ABC", u"ABC", u"ABC"},
        {Txt(u"  abc"), u"  ABC", u"  abc", u"  abc"},
        {Txt(u"stra\u00dfe"), u"STRA\u00dfE", u"stra\u00dfe", u"stra\u00dfe"},
        {true, u"True", u"1", u"true"},
        {false, u"False", u"0", u"false"},
        {Hex("01ff"), u"01FF", u"0x01FF", u"01FF"},
        {Hex(""), u"", u"0x", u""},
        {At(2024, 3, 5), u"2024-03-05T00:00:00.0000000", u"2024-03-05", u"2024-03-05"},
        {At(2024, 3, 5, 14, 30), u"2024-03-05T14:30:00.0000000", u"2024-03-05 14:30:00", u"2024-03-05 14:30:00"},
        {At(2024, 3, 5, 14, 30, 0, 2'500'000), u"2024-03-05T14:30:00.2500000", u"2024-03-05 14:30:00.25",
         u"2024-03-05 14:30:00"},
        {Off(At(2024, 3, 5, 14, 30), 120), u"2024-03-05T14:30:00.0000000+02:00", u"2024-03-05 14:30:00 +02:00",
         u"03/05/2024 14:30:00 +02:00"},
        {Off(At(2024, 3, 5, 14, 30, 0, 5'000'000), -330), u"2024-03-05T14:30:00.5000000-05:30",
         u"2024-03-05 14:30:00.5 -05:30", u"03/05/2024 14:30:00 -05:30"},
        {Span(14, 30, 0, 5'000'000), u"14:30:00.5000000", u"14:30:00.5", u"14:30:00.5000000"},
        {Span(8, 30, 0), u"08:30:00", u"08:30:00", u"08:30:00"},
        {Dec(u"12.5"), u"12.5", u"12.5", u"12.5"},
        {Dec(u"12.50"), u"12.50", u"12.50", u"12.50"},
        {Dec(u"-0.001"), u"-0.001", u"-0.001", u"-0.001"},
        {uint8_t(255), u"255", u"255", u"255"},
        {int16_t(-32768), u"-32768", u"-32768", u"-32768"},
        {int32_t(42), u"42", u"42", u"42"},
        {int64_t(std::numeric_limits<int64_t>::min()), u"-9223372036854775808", u"-9223372036854775808",
         u"-9223372036854775808"},
        {0.1, u"0.1", u"0.1", u"0.1"},
        {-2.5, u"-2.5", u"-2.5", u"-2.5"},
        {1e15, u"1000000000000000", u"1000000000000000", u"1000000000000000"},
        {1e16, u"10000000000000000", u"10000000000000000", u"10000000000000000"},
        {1e17, u"1E+17", u"1E+17", u"1E+17"},
        {123456789012345678.0, u"1.2345678901234568E+17", u"1.2345678901234568E+17", u"1.2345678901234568E+17"},
        {18014398509481984.0, u"18014398509481984", u"18014398509481984", u"18014398509481984"},
        {-1.7976931348623157e308, u"-1.7976931348623157E+308", u"-1.7976931348623157E+308",
         u"-1.7976931348623157E+308"},
        {123456789012345.6, u"123456789012345.6", u"123456789012345.6", u"123456789012345.6"},
        {0.0001, u"0.0001", u"0.0001", u"0.0001"},
        {1.5e-7, u"1.5E-07", u"1.5E-07", u"1.5E-07"},
        {1.0 / 3.0, u"0.3333333333333333", u"0.3333333333333333", u"0.3333333333333333"},
        {0.1f, u"0.1", u"0.1", u"0.1"},
        {1e7f, u"10000000", u"10000000", u"10000000"},
        {1e9f, u"1E+09", u"1E+09", u"1E+09"},
        {16777216.0f, u"16777216", u"16777216", u"16777216"},
        {1.5e-5f, u"1.5E-05", u"1.5E-05", u"1.5E-05"},
        {1234567.0f, u"1234567", u"1234567", u"1234567"},
        {SampleGuid, u"00112233-4455-6677-8899-aabbccddeeff", u"00112233-4455-6677-8899-aabbccddeeff",
         u"00112233-4455-6677-8899-aabbccddeeff"},
        {-0.0, u"-0", u"-0", u"-0"},
        {std::numeric_limits<double>::quiet_NaN(), u"NaN", u"NaN", u"NaN"},
        {-std::numeric_limits<double>::infinity(), u"-Infinity", u"-Infinity", u"-Infinity"},
        {std::numeric_limits<float>::denorm_min(), u"1E-45", u"1E-45", u"1E-45"},
        {Dec(u"-79228162514264337593543950335"), u"-79228162514264337593543950335", u"-79228162514264337593543950335",
         u"-79228162514264337593543950335"},
        {Dec(u"-0.0000000000000000000000000001"), u"-0.0000000000000000000000000001",
         u"-0.0000000000000000000000000001", u"-0.0000000000000000000000000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.value));
        QString key = FillValues::Key(c.value);
        if (IsNullOrAbsent(c.value))
            EXPECT_EQ(key, nul);
        else
            EXPECT_EQ(key.toStdString(), QString::fromUtf16(c.key).toStdString());
        auto display = FillValues::Display(c.value);
        if (c.display == nullptr) {
            EXPECT_FALSE(display.has_value());
        } else {
            // An assertion rather than an expectation, because the next line dereferences the
            // optional.
            ASSERT_TRUE(display.has_value());
            EXPECT_EQ(display->toStdString(), QString::fromUtf16(c.display).toStdString());
        }
        EXPECT_EQ(FillValues::Text(c.value).toStdString(), QString::fromUtf16(c.text).toStdString());
    }
}

// Texts from units that test the case mappings and the white space at the
// end: letters with odd simple mappings, letters outside the basic plane
// (and their halves alone), blanks of several kinds.
QString OddText(std::mt19937& random) {
    // Units are drawn one by one, so the halves sometimes meet and sometimes stand alone. 0xD801
    // with 0xDC28 is a small letter whose capital is 0xD801 with 0xDC00, so a pair that meets can
    // need a case mapping which neither half has by itself.
    static const char16_t units[] = {
        u'a',
        u'Z',
        u'0',
        u' ',
        u'\t',
        u'-',
        0x00DF /* sharp s */,
        0x017F /* long s */,
        0x0130 /* I with dot */,
        0x0131 /* dotless i */,
        0x03A3 /* Sigma */,
        0x03C2 /* final sigma */,
        0x01C5 /* Dz with caron */,
        0x2126 /* Ohm */,
        0x212A /* Kelvin */,
        0x00E9,
        0x00C9,
        0x3000 /* ideographic space */,
        0x00A0 /* no-break space */,
        0x0085,
        0xD801 /* high */,
        0xDC00 /* low */,
        0xDC28 /* low */,
        0x4E2D,
    };
    QString text;
    // Gives 0 to 11 units, so empty texts occur too. The plain remainder, unlike the standard
    // distributions, gives the same texts with every standard library.
    const int length = int(random() % 12);
    for (int i = 0; i < length; ++i)
        text += QChar(units[random() % std::size(units)]);
    return text;
}

// Key is the reference here: MixKey must give the same number as mixing the finished key text, for
// each kind of value and for odd texts. A change to how Key writes a value therefore has to be
// made in MixKey as well, or this test fails.
TEST(FillValues, MixKeyIsTheSeedMixedWithTheKey) {
    std::mt19937 random(20260501);
    std::vector<RowValue> values = {RowValue{},
                                    DbNull{},
                                    true,
                                    false,
                                    uint8_t(0),
                                    int16_t(-1),
                                    int32_t(std::numeric_limits<int32_t>::min()),
                                    int64_t(std::numeric_limits<int64_t>::max()),
                                    Dec(u"12.50"),
                                    Dec(u"-0.0000000000000000000000000001"),
                                    Dec(u"79228162514264337593543950335"),
                                    0.1f,
                                    -1e-30f,
                                    1e300,
                                    -0.0,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(),
                                    DateTime::MinValue,
                                    DateTime::MaxValue,
                                    Off(At(2024, 2, 29, 23, 59, 59, 9'999'999), -840),
                                    Off(At(1, 1, 2, 0, 0), 840),
                                    TimeSpan::MinValue,
                                    TimeSpan::MaxValue,
                                    Span(0, 0, 0, 1),
                                    SampleGuid,
                                    Guid(),
                                    Hex(""),
                                    Hex("00ff10ab"),
                                    Txt(u"Anna Berg"),
                                    Txt(u"ANNA BERG  \t"),
                                    Txt(u"  anna"),
                                    Txt(u"\U00010400\U00010428x"),
                                    QStringLiteral("a") + QChar(0xD801),
                                    QChar(0xDC00) + QStringLiteral("b"),
                                    QChar(0xD801) + QStringLiteral(" ") + QChar(0xDC00)};
    for (int i = 0; i < 2000; ++i)
        values.push_back(OddText(random));
    // Zero, both signs and the smallest int are covered, since a slip in sign or overflow handling
    // might show with just some seeds.
    for (const int32_t seed : {0, 1, -1, 20260501, std::numeric_limits<int32_t>::min()}) {
        for (const RowValue& value : values) {
            SCOPED_TRACE(Show(value));
            const int32_t expected = FillSeeds::Mix(seed, FillValues::Key(value));
            // Stops at the first mismatch, as one fault would otherwise be reported for thousands
            // of values.
            ASSERT_EQ(FillValues::MixKey(seed, value), expected);
            ASSERT_EQ(FillValues::MixKey(FillSeeds::Mixer(seed), value), expected);
        }
    }
}

// A temporary lets Convert reuse the text's own buffer instead of copying it, and this must not
// change the result. The lengths are short against texts of up to 22 units, so many cases are cut,
// where editing in place could go wrong.
TEST(FillValues, ConvertingATemporaryGivesWhatConvertingACopyGives) {
    std::mt19937 random(7);
    const char* types[] = {"nvarchar(5)", "varchar(3)", "char(10)",   "nvarchar(max)", "sql_variant",
                           "xml",         "int",        "varchar(1)", "nchar(2)"};
    for (int i = 0; i < 500; ++i) {
        const QString text = OddText(random) + OddText(random);
        for (const char* type : types) {
            SCOPED_TRACE(type);
            // A named variable, so the call below passes an lvalue; RowValue(text) further down
            // passes an rvalue.
            RowValue copy = text;
            RowValue expected;
            // Most random texts are not numbers, so int often throws. The temporary must then fail
            // too, and the loop goes on to the next type because there is no result to compare.
            try {
                expected = FillValues::Convert(copy, T(type), QStringLiteral("c"));
            } catch (const FernlotException&) {
                EXPECT_THROW(FillValues::Convert(RowValue(text), T(type), QStringLiteral("c")), FernlotException);
                continue;
            }
            EXPECT_EQ(Show(FillValues::Convert(RowValue(text), T(type), QStringLiteral("c"))), Show(expected));
        }
    }
}

// A null key is a single zero character, so null and empty text do not fall together. Blanks at
// the end and letter case do not count, but blanks at the start and the scale of a decimal do:
// 12.5 and 12.50 are equal numbers with different keys.
TEST(FillValues, KeysOfNullAndEmptyTextDiffer) {
    EXPECT_EQ(FillValues::Key(DbNull{}).size(), 1);
    EXPECT_NE(FillValues::Key(DbNull{}), FillValues::Key(Txt(u"")));
    EXPECT_EQ(FillValues::Key(Txt(u"abc  ")), FillValues::Key(Txt(u"ABC")));
    EXPECT_NE(FillValues::Key(Txt(u"  abc")), FillValues::Key(Txt(u"abc")));
    EXPECT_NE(FillValues::Key(Dec(u"12.5")), FillValues::Key(Dec(u"12.50")));
}

TEST(FillValues, ConvertedValuesConvertToThemselves) {
    // A converted value is already what the column accepts.
    const std::vector<std::pair<RowValue, const char*>> inputs = {
        {Txt(u"h\u00e9llo w\u00f6rld  x"), "varchar(9)"}, {Dec(u"1234.5678"), "decimal(6,2)"},
        {Txt(u"2024-03-05 14:30:59.9"), "smalldatetime"}, {1e300, "real"},
        {Txt(u"a\U0001F600\U0001F600"), "nvarchar(4)"},   {Txt(u"12:34:56.789"), "time(1)"},
    };
    for (const auto& [value, type] : inputs) {
        SCOPED_TRACE(type);
        // The catch serves all rows, but the expected message names real, so a failure in a row of
        // another type does not pass unnoticed.
        try {
            RowValue once = FillValues::Convert(value, T(type), QStringLiteral("c"));
            RowValue twice = FillValues::Convert(once, T(type), QStringLiteral("c"));
            EXPECT_EQ(Show(once), Show(twice));
        } catch (const FernlotException& e) {
            // real can not hold 1e300 as an exact decimal
            EXPECT_STREQ(e.what(), "A value for column c is not a real.");
        }
    }
}

}  // namespace
