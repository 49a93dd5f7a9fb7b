/*
 * Checks the catalogue of value generators, lookup in it by key, the rule for which column types a
 * generator fits, and the text and equality of the rule records. Generators::All() supplies the
 * entries and their order, and ByKey() must give back equal entries in that same order. Fits takes
 * a key and a type read by FillType::Parse, and is tested first on hand-picked pairs and then on a
 * full grid of outputs against type families. The tests keep no state between them, so they can
 * run in any order.
 */
#include "Fernlot/Generators.h"
#include "tests/support/EnumNames.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>

#include <cstring>

namespace Vantrel::Fernlot {

using namespace Qt::StringLiterals;
namespace {

// ---------------------------------------------------------------------------
// The catalogue itself.

TEST(GeneratorsCatalogue, StartsWithNamesAndEndsWithYourOwnValues) {
    const auto& all = Generators::All();
    // front() and back() are undefined on an empty list, so an empty catalogue has to stop the
    // test here.
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), (GeneratorInfo{u"first-name"_s, u"First name"_s, u"Person"_s, GeneratorOutput::Text}));
    EXPECT_EQ(all.back(),
              (GeneratorInfo{u"empty"_s, u"Always empty (NULL)"_s, u"Your own values"_s, GeneratorOutput::Any}));
}

// Keys are what projects store: each one is lower case and names one entry.
TEST(GeneratorsCatalogue, KeysAreLowerCaseAndUnique) {
    QSet<QString> keys;
    for (const GeneratorInfo& info : Generators::All()) {
        EXPECT_EQ(info.Key, info.Key.toLower()) << info.Key.toStdString();
        // This test has to come before the insert: a set swallows a duplicate silently, and after
        // the insert every key would look repeated.
        EXPECT_FALSE(keys.contains(info.Key)) << info.Key.toStdString();
        keys.insert(info.Key);
    }
}

// The user picks from the catalogue group by group: each group's entries stand
// together, and the groups come in this order.
TEST(GeneratorsCatalogue, GroupsStandTogetherInOrder) {
    const QStringList expected{u"Person"_s, u"Business"_s,      u"Address"_s, u"Internet"_s,       u"Text"_s,
                               u"Number"_s, u"Date and time"_s, u"Other"_s,   u"Your own values"_s};
    QStringList groups;
    for (const GeneratorInfo& info : Generators::All()) {
        // A group is recorded only where it differs from the entry before it. With entries in
        // Person, Business, Person, the third would reach the contains check with Person already
        // listed and fail, naming the key at which the group came back.
        if (groups.isEmpty() || groups.back() != info.Group) {
            EXPECT_FALSE(groups.contains(info.Group))
                << info.Group.toStdString() << " comes back at " << info.Key.toStdString();
            groups.append(info.Group);
        }
    }
    // The loop alone catches split groups; this comparison also catches a group that is missing,
    // new, renamed or out of order.
    EXPECT_EQ(groups, expected);
}

TEST(GeneratorsCatalogue, SelectedEntries) {
    struct Case {
        const char* key;
        const char* label;
        const char* group;
        GeneratorOutput output;
    };
    // A spot check of labels, groups and outputs, with at least one row for each of the nine
    // outputs used in the fit grid further down. Changing a label in the catalogue means changing
    // it here too.
    const Case cases[] = {
        {"birth-date", "Date of birth", "Person", GeneratorOutput::Date},
        {"amount", "Amount of money", "Business", GeneratorOutput::Decimal},
        {"state", "County or state", "Address", GeneratorOutput::Text},
        {"longitude", "Longitude", "Address", GeneratorOutput::Decimal},
        {"code", "Code, such as ABC-12345", "Text", GeneratorOutput::Text},
        {"boolean", "True or false", "Number", GeneratorOutput::Boolean},
        {"sequence", "Sequence, 1, 2, 3", "Number", GeneratorOutput::Integer},
        {"date-time", "Date and time", "Date and time", GeneratorOutput::Date},
        {"time", "Time of day", "Date and time", GeneratorOutput::Time},
        {"guid", "GUID", "Other", GeneratorOutput::Guid},
        {"bytes", "Bytes", "Other", GeneratorOutput::Bytes},
        {"default", "The column's default", "Your own values", GeneratorOutput::Any},
    };
    for (const Case& c : cases) {
        const GeneratorInfo* info = Generators::ByKey().Find(QString::fromUtf8(c.key));
        // Find answers a missing key with a null pointer, so the test must stop before the lines
        // below dereference it.
        ASSERT_NE(info, nullptr) << c.key;
        EXPECT_EQ(info->Label.toStdString(), c.label);
        EXPECT_EQ(info->Group.toStdString(), c.group);
        EXPECT_EQ(info->Output, c.output) << c.key;
    }
}

TEST(GeneratorsByKey, FindsEveryKeyIgnoringCase) {
    for (const GeneratorInfo& info : Generators::All()) {
        QString mixed = info.Key;
        // Upper-cases every second character from the first, so "email" becomes "EmAiL". Hyphens
        // have no upper case and stay as they are.
        for (qsizetype i = 0; i < mixed.size(); i += 2)
            mixed[i] = mixed[i].toUpper();
        for (const QString& key : {info.Key, info.Key.toUpper(), mixed}) {
            const GeneratorInfo* found = Generators::ByKey().Find(key);
            ASSERT_NE(found, nullptr) << key.toStdString();
            // Compares whole entries, so a lookup that landed on the wrong generator fails even
            // though it found something.
            EXPECT_EQ(*found, info);
        }
    }
    EXPECT_NE(Generators::ByKey().Find(u"First-Name"), nullptr);
    QStringList inOrder;
    for (const GeneratorInfo& info : Generators::All())
        inOrder.append(info.Key);
    // Keys() must list the keys in catalogue order, not sorted and not in the order of some hash
    // table.
    EXPECT_EQ(Generators::ByKey().Keys(), inOrder);
}

// Lower-casing both sides would not give the same matches: the long s and the dotless i are lower
// case already and would stay different from s and i. A change in the direction of case folding
// therefore shows up here.
TEST(GeneratorsByKey, LettersThatUpperCaseToLatinOnesMatchAsInvariantRulesSay) {
    // U+017F LONG S and U+0131 DOTLESS I upper-case to S and I, as both sides are upper-cased.
    EXPECT_EQ(Generators::ByKey().Find(u"\u017Ftreet"), Generators::ByKey().Find(u"street"));
    EXPECT_EQ(Generators::ByKey().Find(u"c\u0131ty"), Generators::ByKey().Find(u"city"));
    EXPECT_EQ(Generators::ByKey().Find(u"\u00DFtreet"), nullptr);  // sharp s has no simple upper case
}

TEST(GeneratorsByKey, MissingKeysFindNothing) {
    // Near misses that must not be forgiven: spaces around a key are not trimmed, and a hyphen can
    // be neither left out nor replaced by an underscore. The last two try a very long key and a
    // real key followed by a character that takes two UTF-16 units.
    for (const QString& key : {u"nickname"_s, u""_s, u" email"_s, u"email "_s, u"first_name"_s, u"firstname"_s,
                               QString(500, u'a'), u"email\U0001F600"_s}) {
        EXPECT_EQ(Generators::ByKey().Find(key), nullptr) << key.toStdString();
        // Contains and Find have to agree on what is missing.
        EXPECT_FALSE(Generators::ByKey().Contains(key));
    }
}

// ---------------------------------------------------------------------------
// Which column types a generator's values fit.

struct FitsCase {
    // May be in any case, as in "GUID" and "Default", or absent from the catalogue, as "nickname"
    // is; an absent key is expected to fit nothing.
    const char* key;
    const char* type;
    bool fits;
};

// GoogleTest prints the parameter of a failing case through this operator. It is found by
// argument-dependent lookup, so it has to stay in the same namespace as FitsCase; without it the
// failure would show raw bytes.
std::ostream& operator<<(std::ostream& out, const FitsCase& c) { return out << c.key << " into " << c.type; }

// Holds no state; it only gives the TEST_P below its parameter type.
class GeneratorsFits : public testing::TestWithParam<FitsCase> {};

TEST_P(GeneratorsFits, ByOutputAndFamily) {
    const FitsCase& c = GetParam();
    EXPECT_EQ(Generators::Fits(QString::fromLatin1(c.key), FillType::Parse(QString::fromLatin1(c.type))), c.fits);
}

// The less obvious rows mark the edges of the rule. Text values fit xml and sql_variant, but bytes
// fit neither. A boolean fits whole-number columns such as tinyint, yet not decimal(9,2). A number
// fits float but not bit. Dates fit date, datetime2 and datetimeoffset but not time, and a time
// does not fit datetime. A GUID fits varchar(36) but not binary(16), although that has room for
// its 16 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeneratorsFits,
    testing::Values(FitsCase{"email", "nvarchar(200)", true}, FitsCase{"email", "sql_variant", true},
                    FitsCase{"email", "xml", true}, FitsCase{"email", "int", false}, FitsCase{"email", "date", false},
                    FitsCase{"email", "varbinary(16)", false}, FitsCase{"bytes", "nvarchar(50)", false},
                    FitsCase{"bytes", "sql_variant", false}, FitsCase{"bytes", "varbinary(max)", true},
                    FitsCase{"bytes", "image", true}, FitsCase{"bytes", "xml", false}, FitsCase{"boolean", "bit", true},
                    FitsCase{"boolean", "tinyint", true}, FitsCase{"boolean", "bigint", true},
                    FitsCase{"boolean", "decimal(9,2)", false}, FitsCase{"boolean", "char(1)", true},
                    FitsCase{"amount", "money", true}, FitsCase{"amount", "real", true},
                    FitsCase{"amount", "decimal(9,2)", true}, FitsCase{"amount", "bit", false},
                    FitsCase{"integer", "float", true}, FitsCase{"integer", "date", false},
                    FitsCase{"date-time", "date", true}, FitsCase{"date-time", "datetime2", true},
                    FitsCase{"date-time", "datetimeoffset", true}, FitsCase{"date-time", "time", false},
                    FitsCase{"birth-date", "smalldatetime", true}, FitsCase{"time", "time", true},
                    FitsCase{"time", "datetime", false}, FitsCase{"guid", "uniqueidentifier", true},
                    FitsCase{"GUID", "uniqueidentifier", true}, FitsCase{"guid", "binary(16)", false},
                    FitsCase{"guid", "varchar(36)", true}, FitsCase{"empty", "int", true},
                    FitsCase{"empty", "varbinary(10)", true}, FitsCase{"list", "uniqueidentifier", true},
                    FitsCase{"Default", "xml", true}, FitsCase{"empty", "timestamp", false},
                    FitsCase{"empty", "rowversion", false}, FitsCase{"empty", "hierarchyid", false},
                    FitsCase{"text", "geography", false}, FitsCase{"nickname", "nvarchar(50)", false},
                    FitsCase{"nickname", "int", false}));

// Covers the generators with output Any too, which fit every other family. SQL Server fills
// rowversion columns itself and accepts no explicit value for them; timestamp is its older name
// for the same type. A plain TEST can share the suite name because the parameterized one is
// registered as Cases/GeneratorsFits.
TEST(GeneratorsFits, NothingFitsRowVersionOrUnsupported) {
    for (const GeneratorInfo& info : Generators::All()) {
        for (const char* type : {"timestamp", "rowversion", "hierarchyid", ""}) {
            EXPECT_FALSE(Generators::Fits(info.Key, FillType::Parse(QString::fromLatin1(type))))
                << info.Key.toStdString() << " into " << type;
        }
    }
}

TEST(GeneratorsFits, EveryOutputAgainstEveryFamily) {
    // One type per family, in family order.
    const char* types[] = {"int",         "decimal(9,2)", "float",          "bit",  "nvarchar(50)",     "varbinary(50)",
                           "date",        "datetime2",    "datetimeoffset", "time", "uniqueidentifier", "xml",
                           "sql_variant", "rowversion",   "geometry"};
    // One key per output, and the families it fits, as a row of 15 flags.
    struct Row {
        const char* key;
        const char* fits;  // I D F B T Bi Da DT DTO Ti G X V R U
    };
    // Each flag answers for the type at the same index in types. "city" has ones at 4, 11 and 12,
    // so text fits nvarchar(50), xml and sql_variant and nothing else. Only "bytes" has a zero at
    // both 4 and 12, and only "sql", whose output is Any, fits all of the first 13 families. The
    // last two flags are zero in every row.
    const Row rows[] = {
        {"city", "000010000001100"},    {"integer", "111010000000100"}, {"decimal", "111010000000100"},
        {"boolean", "100110000000100"}, {"date", "000010111000100"},    {"time", "000010000100100"},
        {"guid", "000010000010100"},    {"bytes", "000001000000000"},   {"sql", "111111111111100"},
    };
    for (const Row& row : rows) {
        // A row one flag short would otherwise go unnoticed: the last index would read the
        // terminating null, which is not '1' and so counts as "does not fit".
        ASSERT_EQ(std::strlen(row.fits), std::size(types)) << row.key;
        for (size_t i = 0; i < std::size(types); ++i) {
            const FillType type = FillType::Parse(QString::fromLatin1(types[i]));
            // Ties the position in types to the numeric value of FillFamily. Adding or moving an
            // enum value fails here, before the flags are compared with the wrong family; types,
            // the flag rows and the letters above them then have to change together.
            ASSERT_EQ(type.Family, FillFamily(int(i)));
            EXPECT_EQ(Generators::Fits(QString::fromLatin1(row.key), type), row.fits[i] == '1')
                << row.key << " into " << types[i];
        }
    }
}

// ---------------------------------------------------------------------------
// The records.

TEST(GeneratorRecords, TextForms) {
    EXPECT_EQ(Generators::ByKey().Find(u"email")->ToString(),
              u"GeneratorInfo { Key = email, Label = Email, Group = Person, Output = Text }"_s);

    ValueRule rule;
    // Unset members print as nothing after the equals sign, which is why two spaces stand before
    // the closing brace. An empty list still prints its brackets.
    EXPECT_EQ(rule.ToString(),
              u"ValueRule { Min = , Max = , From = , To = , Values = [], Pattern = , NullPercent = 0, "
              u"Unique = False, Query = , File = , FileColumn =  }"_s);
    rule.Min = Platform::Decimal(1);
    rule.Max = Platform::Decimal(1000);
    rule.From = Platform::DateTime(2021, 5, 1, 10, 30);
    rule.Values = Platform::SharedList<QString>{u"F"_s, u"M"_s};
    // Dates print with the month first: 05/01/2021 is the first of May, as set above.
    EXPECT_EQ(rule.ToString(),
              u"ValueRule { Min = 1, Max = 1000, From = 05/01/2021 10:30:00, To = , Values = [F, M], "
              u"Pattern = , NullPercent = 0, Unique = False, Query = , File = , FileColumn =  }"_s);

    const GeneratorChoice choice{u"city"_s, ValueRule{}, u"A city"_s};
    // The rule is printed in its own full text form inside the choice, so the expected text is
    // built from it instead of being written out again.
    EXPECT_EQ(choice.ToString(),
              u"GeneratorChoice { Generator = city, Rule = "_s + ValueRule{}.ToString() + u", Why = A city }"_s);
}

TEST(GeneratorRecords, Equality) {
    // Default rules share their empty list, so they are equal.
    EXPECT_EQ(ValueRule{}, ValueRule{});
    // Equal rules must hash alike, or a hash container would hold the same rule twice.
    EXPECT_EQ(std::hash<ValueRule>()(ValueRule{}), std::hash<ValueRule>()(ValueRule{}));
    EXPECT_EQ((GeneratorChoice{u"city"_s, {}, u"x"_s}), (GeneratorChoice{u"city"_s, {}, u"x"_s}));
    // The record compares the generator key as it is written, case included, although lookup by
    // key ignores case.
    EXPECT_NE((GeneratorChoice{u"city"_s, {}, u"x"_s}), (GeneratorChoice{u"City"_s, {}, u"x"_s}));

    // Decimals by value.
    ValueRule a, b;
    a.Max = Platform::Decimal::Parse(u"1000");
    b.Max = Platform::Decimal::Parse(u"1000.00");
    EXPECT_EQ(a, b);
    // 1000 and 1000.00 differ only in scale, so the hash has to leave the scale out just as
    // equality does.
    EXPECT_EQ(std::hash<ValueRule>()(a), std::hash<ValueRule>()(b));
    b.Max.reset();
    // An unset maximum differs from a set one, whatever its value.
    EXPECT_NE(a, b);

    // Lists by identity: twins built apart differ, a copy is equal.
    ValueRule withList;
    withList.Values = Platform::SharedList<QString>{u"F"_s, u"M"_s};
    ValueRule twin;
    twin.Values = Platform::SharedList<QString>{u"F"_s, u"M"_s};
    EXPECT_NE(withList, twin);
    // Copying the rule shares the list with the original instead of building a second one, which
    // is what keeps the two equal.
    const ValueRule copy = withList;
    EXPECT_EQ(copy, withList);

    EXPECT_NE(ValueRule{}, twin);
}

TEST(GeneratorRecords, EveryOutputHasItsOwnName) {
    Testing::ExpectEveryValueNamed(GeneratorOutput::Any);
    EXPECT_EQ(ToString(GeneratorOutput::Any), u"Any"_s);
}

}  // namespace
}  // namespace Vantrel::Fernlot
