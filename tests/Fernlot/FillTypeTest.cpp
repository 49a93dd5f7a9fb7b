/*
 * Checks how the text of a SQL Server column type becomes a FillType and what is then worked out
 * from it. Nearly all cases start at FillType::Parse, which fills the stored members Name, Family,
 * Length, Precision and Scale; flags, number ranges and date ranges follow from these. Expected
 * results mostly sit in tables, fed either to parameterised tests or to plain loops that print the
 * type text on failure. The last tests cover equality, hashing, the printed forms and the message
 * of FernlotException.
 */
#include "Fernlot/FernlotException.h"
#include "Fernlot/FillType.h"
#include "tests/support/EnumNames.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vantrel::Fernlot {
namespace {

using Platform::DateTime;

// ---------------------------------------------------------------------------
// Parsing: name, family, length, precision and scale.

struct ParseCase {
    const char* text;
    const char* name;
    FillFamily family;
    // Empty means that no length applies or that the text said max. Where a type takes a length, a
    // missing or unreadable one is stored as 1 instead.
    std::optional<int32_t> length;
    int32_t precision;
    // Counts decimal places for the decimal family, and digits of fractional seconds for
    // datetime2, time and datetimeoffset, whose precision stays 0.
    int32_t scale;
};

// GoogleTest prints the parameter of a failing case with this operator, found through the
// namespace of ParseCase. Without it the report would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ParseCase& c) { return out << '"' << c.text << '"'; }

class FillTypeParse : public testing::TestWithParam<ParseCase> {};

TEST_P(FillTypeParse, GivesStoredMembers) {
    const ParseCase& c = GetParam();
    // The table holds ß, so its texts are read as UTF-8; read as Latin-1, the two bytes of that
    // letter would become two characters.
    const FillType type = FillType::Parse(QString::fromUtf8(c.text));
    EXPECT_EQ(type.Name, QString::fromUtf8(c.name));
    EXPECT_EQ(type.Family, c.family);
    EXPECT_EQ(type.Length, c.length);
    EXPECT_EQ(type.Precision, c.precision);
    EXPECT_EQ(type.Scale, c.scale);
}

constexpr auto none = std::nullopt;

// The name is the trimmed, lower-cased text before the parenthesis. A length counts when it is
// plain digits that fit int32_t: 2147483647 is kept, while 2147483648, -5, +5 and x fall back to
// 1. Precision and scale fall back separately, to 18 and 0: decimal(9,-2) keeps the 9, decimal(,4)
// keeps the 4, and decimal(9 2), having no comma, is one unreadable precision. money stays at 19
// and 4 even with (10,2). datetime2 has 7 fractional digits unless told otherwise, but datetime
// ignores its argument.
INSTANTIATE_TEST_SUITE_P(Texts, FillTypeParse,
                         testing::Values(
                             // Text and binary lengths.
                             ParseCase{"NVARCHAR (50)", "nvarchar", FillFamily::Text, 50, 0, 0},
                             ParseCase{"nvarchar(50)", "nvarchar", FillFamily::Text, 50, 0, 0},
                             ParseCase{"  varchar ( 20 ) ", "varchar", FillFamily::Text, 20, 0, 0},
                             ParseCase{"nvarchar(max)", "nvarchar", FillFamily::Text, none, 0, 0},
                             ParseCase{"varbinary(MAX)", "varbinary", FillFamily::Binary, none, 0, 0},
                             ParseCase{"varchar( Max )", "varchar", FillFamily::Text, none, 0, 0},
                             ParseCase{"varchar", "varchar", FillFamily::Text, 1, 0, 0},
                             ParseCase{"binary", "binary", FillFamily::Binary, 1, 0, 0},
                             ParseCase{"char()", "char", FillFamily::Text, 1, 0, 0},
                             ParseCase{"char(x)", "char", FillFamily::Text, 1, 0, 0},
                             ParseCase{"char(-5)", "char", FillFamily::Text, 1, 0, 0},
                             ParseCase{"char(+5)", "char", FillFamily::Text, 1, 0, 0},
                             ParseCase{"char(2147483647)", "char", FillFamily::Text, 2147483647, 0, 0},
                             ParseCase{"char(2147483648)", "char", FillFamily::Text, 1, 0, 0},
                             ParseCase{"char(007)", "char", FillFamily::Text, 7, 0, 0},
                             ParseCase{"nchar(10))) ", "nchar", FillFamily::Text, 10, 0, 0},
                             ParseCase{"text", "text", FillFamily::Text, none, 0, 0},
                             ParseCase{"text(16)", "text", FillFamily::Text, none, 0, 0},
                             ParseCase{"ntext(16)", "ntext", FillFamily::Text, none, 0, 0},
                             ParseCase{"image(16)", "image", FillFamily::Binary, none, 0, 0},
                             // Decimal family.
                             ParseCase{"decimal", "decimal", FillFamily::Decimal, none, 18, 0},
                             ParseCase{"numeric(10)", "numeric", FillFamily::Decimal, none, 10, 0},
                             ParseCase{"decimal( 9 , 2 )", "decimal", FillFamily::Decimal, none, 9, 2},
                             ParseCase{"decimal(9,-2)", "decimal", FillFamily::Decimal, none, 9, 0},
                             ParseCase{"decimal(,4)", "decimal", FillFamily::Decimal, none, 18, 4},
                             ParseCase{"decimal(9 2)", "decimal", FillFamily::Decimal, none, 18, 0},
                             ParseCase{"money(10,2)", "money", FillFamily::Decimal, none, 19, 4},
                             ParseCase{"smallmoney", "smallmoney", FillFamily::Decimal, none, 10, 4},
                             // Fractional seconds.
                             ParseCase{"datetime2", "datetime2", FillFamily::DateTime, none, 0, 7},
                             ParseCase{"datetime2(0)", "datetime2", FillFamily::DateTime, none, 0, 0},
                             ParseCase{"time(3)", "time", FillFamily::Time, none, 0, 3},
                             ParseCase{"datetimeoffset(5)", "datetimeoffset", FillFamily::DateTimeOffset, none, 0, 5},
                             ParseCase{"datetime(3)", "datetime", FillFamily::DateTime, none, 0, 0},
                             // Arguments of every other type are ignored.
                             ParseCase{"float(53)", "float", FillFamily::Float, none, 0, 0},
                             ParseCase{"int(4)", "int", FillFamily::Integer, none, 0, 0},
                             ParseCase{"timestamp", "timestamp", FillFamily::RowVersion, none, 0, 0},
                             ParseCase{"rowversion", "rowversion", FillFamily::RowVersion, none, 0, 0},
                             ParseCase{"sql_variant", "sql_variant", FillFamily::Variant, none, 0, 0},
                             ParseCase{"", "", FillFamily::Unsupported, none, 0, 0},
                             ParseCase{"   ", "", FillFamily::Unsupported, none, 0, 0},
                             ParseCase{"(10)", "", FillFamily::Unsupported, none, 0, 0},
                             ParseCase{"HierarchyID", "hierarchyid", FillFamily::Unsupported, none, 0, 0},
                             ParseCase{"geography", "geography", FillFamily::Unsupported, none, 0, 0},
                             ParseCase{"dbo.Phone", "dbo.phone", FillFamily::Unsupported, none, 0, 0},
                             // Invariant lower-casing is per character: ß stays ß.
                             ParseCase{"STRAßE(5)", "straße", FillFamily::Unsupported, none, 0, 0}));

// QString treats a null and an empty string as equal, so a null text must also end as an empty
// Name with the family Unsupported.
TEST(FillTypeParse, NullTextIsReadAsEmpty) {
    EXPECT_EQ(FillType::Parse(QString()), FillType::Parse(QStringLiteral("")));
}

// ---------------------------------------------------------------------------
// The type-name table: exactly 31 names, looked up ignoring case.

// Which SQL Server type names make each family, matched in any case.
TEST(FillTypeFamilies, EveryTypeNameInAnyCase) {
    // The names must stay in lower case here, because the loop below also uses them as the
    // expected Name. Unsupported has no row, being the answer for names outside the table.
    const std::vector<std::pair<FillFamily, std::vector<const char*>>> families = {
        {FillFamily::Integer, {"tinyint", "smallint", "int", "bigint"}},
        {FillFamily::Decimal, {"decimal", "numeric", "money", "smallmoney"}},
        {FillFamily::Float, {"float", "real"}},
        {FillFamily::Bit, {"bit"}},
        {FillFamily::Text, {"char", "varchar", "nchar", "nvarchar", "text", "ntext"}},
        {FillFamily::Binary, {"binary", "varbinary", "image"}},
        {FillFamily::Date, {"date"}},
        {FillFamily::DateTime, {"datetime", "datetime2", "smalldatetime"}},
        {FillFamily::DateTimeOffset, {"datetimeoffset"}},
        {FillFamily::Time, {"time"}},
        {FillFamily::Guid, {"uniqueidentifier"}},
        {FillFamily::Xml, {"xml"}},
        {FillFamily::Variant, {"sql_variant"}},
        {FillFamily::RowVersion, {"rowversion", "timestamp"}},
    };
    for (const auto& [family, names] : families) {
        for (const char* latin : names) {
            const QString name = QString::fromLatin1(latin);
            // For int the spellings are int, INT and Int. The stored Name must be int each time,
            // so that equality does not depend on how the type was written.
            for (const QString& text : {name, name.toUpper(), name.left(1).toUpper() + name.mid(1)}) {
                const FillType type = FillType::Parse(text);
                EXPECT_EQ(type.Family, family) << text.toStdString();
                EXPECT_EQ(type.Name, name) << text.toStdString();
            }
        }
    }
}

// Several of these extend or shorten a known name, such as datetime3, nvarchar2, integer and
// variant, so a match on part of a name would fail here.
TEST(FillTypeFamilies, NamesOutsideTheTableAreUnsupported) {
    for (const char* name : {"geometry", "geography", "hierarchyid", "cursor", "table", "integer", "nvarchar2",
                             "double", "boolean", "datetime3", "variant"}) {
        EXPECT_EQ(FillType::Parse(QString::fromLatin1(name)).Family, FillFamily::Unsupported) << name;
    }
}

// ---------------------------------------------------------------------------
// Computed flags.

struct FlagCase {
    const char* text;
    bool isUnicode, isNumber, isDate, isText;
};

// Name and family both matter. varchar and nvarchar share the family Text, yet of the two nvarchar
// alone is Unicode. xml and sql_variant count as text although they have families of their own,
// bit is no number, and time is no date.
TEST(FillTypeFlags, FollowNameAndFamily) {
    const FlagCase cases[] = {
        {"nchar(5)", true, false, false, true},
        {"NVARCHAR(10)", true, false, false, true},
        {"ntext", true, false, false, true},
        {"varchar(10)", false, false, false, true},
        {"xml", false, false, false, true},
        {"sql_variant", false, false, false, true},
        {"int", false, true, false, false},
        {"decimal(9,2)", false, true, false, false},
        {"money", false, true, false, false},
        {"real", false, true, false, false},
        {"bit", false, false, false, false},
        {"date", false, false, true, false},
        {"datetime2", false, false, true, false},
        {"datetimeoffset", false, false, true, false},
        {"time", false, false, false, false},
        {"uniqueidentifier", false, false, false, false},
        {"varbinary(10)", false, false, false, false},
        {"hierarchyid", false, false, false, false},
    };
    for (const FlagCase& c : cases) {
        const FillType type = FillType::Parse(QString::fromLatin1(c.text));
        EXPECT_EQ(type.IsUnicode(), c.isUnicode) << c.text;
        EXPECT_EQ(type.IsNumber(), c.isNumber) << c.text;
        EXPECT_EQ(type.IsDate(), c.isDate) << c.text;
        EXPECT_EQ(type.IsText(), c.isText) << c.text;
    }
}

// ---------------------------------------------------------------------------
// Number ranges, compared by their exact text (value and scale).

struct RangeCase {
    const char* text;
    const char* min;
    const char* max;
};

std::ostream& operator<<(std::ostream& out, const RangeCase& c) { return out << '"' << c.text << '"'; }

// Holds no state and just gives the TEST_P below its RangeCase. The plain TEST that reuses the
// name further down is a separate suite, since the instantiated one is called Types/FillTypeRange.
class FillTypeRange : public testing::TestWithParam<RangeCase> {};

TEST_P(FillTypeRange, MinAndMax) {
    const RangeCase& c = GetParam();
    const FillType type = FillType::Parse(QString::fromLatin1(c.text));
    EXPECT_EQ(type.MinValue().ToString().toStdString(), c.min);
    EXPECT_EQ(type.MaxValue().ToString().toStdString(), c.max);
    // Holds just for ranges that mirror around zero. The integer and money types do not, so they
    // have their own test below.
    EXPECT_EQ(type.MinValue(), -type.MaxValue());
}

INSTANTIATE_TEST_SUITE_P(
    Types, FillTypeRange,
    testing::Values(RangeCase{"real", "-1000000000000", "1000000000000"},
                    RangeCase{"float(53)", "-1000000000000", "1000000000000"},
                    RangeCase{"decimal(9,2)", "-9999999.99", "9999999.99"},
                    RangeCase{"decimal", "-999999999999999999", "999999999999999999"},
                    RangeCase{"decimal(5,5)", "-0.99999", "0.99999"},
                    RangeCase{"numeric(38,10)", "-999999999999999999999999999", "999999999999999999999999999"},
                    RangeCase{"decimal(38,38)", "-0.999999999999999999999999999", "0.999999999999999999999999999"},
                    RangeCase{"decimal(2,5)", "-0.99999", "0.99999"}, RangeCase{"datetime2", "-0.9999999", "0.9999999"},
                    RangeCase{"time(3)", "-0.999", "0.999"}, RangeCase{"nvarchar(50)", "0", "0"},
                    RangeCase{"bit", "0", "0"}, RangeCase{"uniqueidentifier", "0", "0"}));

TEST(FillTypeRange, UnsignedAndMoneyRanges) {
    struct Case {
        const char* text;
        const char* min;
        const char* max;
    };
    // The name sets these bounds and arguments change nothing: smallmoney(4,1) has the range of
    // smallmoney. The money bounds are those of bigint divided by 10000, so 9223372036854775807
    // becomes 922337203685477.5807, and smallmoney relates to int in the same way.
    const Case cases[] = {
        {"tinyint", "0", "255"},
        {"smallint", "-32768", "32767"},
        {"int", "-2147483648", "2147483647"},
        {"bigint", "-9223372036854775808", "9223372036854775807"},
        {"money", "-922337203685477.5808", "922337203685477.5807"},
        {"money(10,2)", "-922337203685477.5808", "922337203685477.5807"},
        {"smallmoney", "-214748.3648", "214748.3647"},
        {"smallmoney(4,1)", "-214748.3648", "214748.3647"},
    };
    for (const Case& c : cases) {
        const FillType type = FillType::Parse(QString::fromLatin1(c.text));
        EXPECT_EQ(type.MinValue().ToString().toStdString(), c.min) << c.text;
        EXPECT_EQ(type.MaxValue().ToString().toStdString(), c.max) << c.text;
    }
}

// ---------------------------------------------------------------------------
// Date ranges.

TEST(FillTypeDates, ByName) {
    struct Case {
        const char* text;
        DateTime min;
        DateTime max;
    };
    // datetime and smalldatetime start later than datetime2 in the same family, so the name
    // decides. A type that is no date, such as int, still answers, with the full range of years 1
    // to 9999.
    const Case cases[] = {
        {"date", DateTime(1, 1, 1), DateTime(9999, 12, 31)},
        {"datetime", DateTime(1753, 1, 1), DateTime(9999, 12, 31)},
        {"DateTime", DateTime(1753, 1, 1), DateTime(9999, 12, 31)},
        {"smalldatetime", DateTime(1900, 1, 1), DateTime(2079, 6, 6)},
        {"datetime2(3)", DateTime(1, 1, 1), DateTime(9999, 12, 31)},
        {"datetimeoffset", DateTime(1, 1, 1), DateTime(9999, 12, 31)},
        {"int", DateTime(1, 1, 1), DateTime(9999, 12, 31)},
    };
    for (const Case& c : cases) {
        const FillType type = FillType::Parse(QString::fromLatin1(c.text));
        EXPECT_EQ(type.MinDate(), c.min) << c.text;
        EXPECT_EQ(type.MaxDate(), c.max) << c.text;
        // The upper bound is the midnight at which the last day begins, so for smalldatetime a
        // later time on 6 June 2079 lies above MaxDate.
        EXPECT_EQ(type.MaxDate().TimeOfDay(), Platform::TimeSpan::Zero) << c.text;
    }
}

// ---------------------------------------------------------------------------
// Equality, hash and text form.

TEST(FillTypeEquality, ByStoredMembers) {
    const auto parse = [](const char* text) { return FillType::Parse(QString::fromLatin1(text)); };
    EXPECT_EQ(parse("INT"), parse("int"));
    // Equal values must hash alike, or the unordered_set below could keep both spellings.
    EXPECT_EQ(std::hash<FillType>()(parse("INT")), std::hash<FillType>()(parse("int")));
    EXPECT_EQ(parse("decimal( 9 , 2 )"), parse("decimal(9,2)"));
    EXPECT_EQ(parse("datetime(3)"), parse("datetime"));

    // Each of these five pairs differs in a single stored member: the name in the first and last,
    // the length in the nvarchar pairs, the scale in the other.
    EXPECT_NE(parse("int"), parse("bigint"));
    EXPECT_NE(parse("nvarchar(50)"), parse("nvarchar(51)"));
    EXPECT_NE(parse("nvarchar(max)"), parse("nvarchar"));  // absent vs 1
    EXPECT_NE(parse("decimal(9,2)"), parse("decimal(9,3)"));
    EXPECT_NE(parse("decimal(9,2)"), parse("numeric(9,2)"));

    // The name is compared case-sensitively when set by hand.
    FillType upper = parse("int");
    // Setting the member bypasses Parse and its lower-casing; Family and the rest stay as for int,
    // so the name alone makes the difference.
    upper.Name = QStringLiteral("INT");
    EXPECT_NE(upper, parse("int"));

    const std::unordered_set<FillType> set = {parse("int"), parse("INT"), parse("bigint"), parse("varchar(max)"),
                                              parse("varchar(MAX)")};
    // Five texts leave three values: int, bigint and varchar without a length.
    EXPECT_EQ(set.size(), 3u);
}

// The stored members come first, then the derived ones. An absent Length prints as nothing between
// its equals sign and the comma, and dates are written month first.
TEST(FillTypeText, ListsAllMembersInOrder) {
    EXPECT_EQ(FillType::Parse(u"nvarchar(50)").ToString(),
              QStringLiteral("FillType { Name = nvarchar, Family = Text, Length = 50, Precision = 0, "
                             "Scale = 0, IsUnicode = True, IsNumber = False, IsDate = False, "
                             "IsText = True, MinValue = 0, MaxValue = 0, MinDate = 01/01/0001 00:00:00, "
                             "MaxDate = 12/31/9999 00:00:00 }"));
    EXPECT_EQ(FillType::Parse(u"decimal(9,2)").ToString(),
              QStringLiteral("FillType { Name = decimal, Family = Decimal, Length = , Precision = 9, "
                             "Scale = 2, IsUnicode = False, IsNumber = True, IsDate = False, "
                             "IsText = False, MinValue = -9999999.99, MaxValue = 9999999.99, "
                             "MinDate = 01/01/0001 00:00:00, MaxDate = 12/31/9999 00:00:00 }"));
    // MinValue and MaxValue are 0 because this type has scale 0; datetime2, with scale 7, has
    // -0.9999999 and 0.9999999 there.
    EXPECT_EQ(FillType::Parse(u"smalldatetime").ToString(),
              QStringLiteral("FillType { Name = smalldatetime, Family = DateTime, Length = , "
                             "Precision = 0, Scale = 0, IsUnicode = False, IsNumber = False, "
                             "IsDate = True, IsText = False, MinValue = 0, MaxValue = 0, "
                             "MinDate = 01/01/1900 00:00:00, MaxDate = 06/06/2079 00:00:00 }"));
}

TEST(FillFamilyText, EveryValueHasItsOwnName) {
    Testing::ExpectEveryValueNamed(FillFamily::Unsupported);
    EXPECT_EQ(ToString(FillFamily::DateTimeOffset), QStringLiteral("DateTimeOffset"));
}

TEST(FernlotExceptionTest, CarriesItsMessage) {
    const FernlotException error(QStringLiteral("Fernlot can not make values for column Größe."));
    EXPECT_EQ(error.Message(), QStringLiteral("Fernlot can not make values for column Größe."));
    // ö and ß lie outside ASCII, so this holds just when what() gives the message as UTF-8 bytes.
    EXPECT_EQ(QString::fromUtf8(error.what()), error.Message());
}

}  // namespace
}  // namespace Vantrel::Fernlot
