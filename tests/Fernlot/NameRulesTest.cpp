/*
 * Checks how NameRules picks a generator for a column from the table's name, the column's name and
 * the SQL type. Names are matched in a normalised form against word lists, and the type decides
 * where the name gives no hint or asks for values that would not fit. Most tests go through the
 * local Choose helper, which builds the schema records, parses the type and passes in a fixed
 * time, so date and year ranges are the same on every run. Parameter tables list the expected
 * generator, reason and range, and a closing grid holds each pick against Generators::Fits.
 */
#include "Fernlot/Generators.h"
#include "Fernlot/NameRules.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>

namespace Vantrel::Fernlot {
namespace {

using Platform::DateTime;
using Platform::Decimal;

// Expected values elsewhere are worked out from this moment: year ranges end in 2026, and future
// dates run to 1 May 2028, 10:30:15. Changing it means changing those rows too.
const DateTime Now(2026, 5, 1, 10, 30, 15);

// The one type text goes both into the column record and through FillType::Parse, so the two
// arguments cannot disagree. The schema is always dbo; a test that needs another one has to build
// its own records.
GeneratorChoice Choose(const char* table, const char* column, const char* type, const DateTime& now = Now) {
    Sql::Schema::TableInfo t;
    t.Schema = QStringLiteral("dbo");
    t.Name = QString::fromUtf8(table);
    Sql::Schema::ColumnInfo c;
    c.Name = QString::fromUtf8(column);
    c.Type = QString::fromUtf8(type);
    return NameRules::Choose(t, c, FillType::Parse(c.Type), now);
}

// ---------------------------------------------------------------------------
// Normalisation and word tests.

TEST(NameRulesNormalize, KeepsLettersAndDigitsLowerCased) {
    // Separators vanish and the parts close up, so "[dbo].[ZipCode]" becomes "dbozipcode", and a
    // name made only of punctuation becomes empty. The sharp s stays one letter and is not spelled
    // out as ss. Roman numeral four is dropped because Unicode classes it as neither a letter nor
    // a decimal digit. The last row needs whole code points to be looked at: each half of its
    // surrogate pair, taken alone, is not a letter.
    const std::pair<const char*, const char*> cases[] = {
        {"Customer_E-Mail", "customeremail"},
        {"Address Line 2", "addressline2"},
        {"[dbo].[ZipCode]", "dbozipcode"},
        {"_-_ .()", ""},
        {"", ""},
        {"STRAßE", "straße"},
        {"Größe_ÄÖÜ", "größeäöü"},
        {"ΌΝΟΜΑ", "όνομα"},
        {"名前1", "名前1"},
        {"Phone\u00A0№\u2163", "phone"},   // no-break space, numero sign, roman numeral four
        {"\U0001D400bc", "\U0001D400bc"},  // a letter outside the basic plane is kept
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(NameRules::Normalize(QString::fromUtf8(name)).toStdString(), expected) << name;
}

TEST(NameRulesWords, MatchNormalisedNamesCaseSensitively) {
    // The lists are searched with normalised names, so a word that is not in that form itself, say
    // one with a capital or a hyphen, could never match. Taking the addresses works because each
    // function returns a reference to its list.
    for (const QStringList* list :
         {&NameRules::PeopleWords(), &NameRules::CompanyWords(), &NameRules::ProductWords(),
          &NameRules::LongTextWords(), &NameRules::MoneyWords(), &NameRules::FutureDateWords()}) {
        for (const QString& word : *list)
            EXPECT_EQ(NameRules::Normalize(word), word);
    }

    // Has finds a word anywhere in the name, here "customers" or a part of it after "my".
    EXPECT_TRUE(NameRules::Has(u"mycustomers", NameRules::PeopleWords()));
    EXPECT_FALSE(NameRules::Has(u"MyCustomers", NameRules::PeopleWords()));  // case-sensitive
    // Also guards against an empty word slipping into the list, since an empty string is contained
    // in every name.
    EXPECT_FALSE(NameRules::Has(u"", NameRules::PeopleWords()));
    EXPECT_TRUE(NameRules::EndsWith(u"unitprice", NameRules::MoneyWords()));
    // The same two parts in the other order: a money word counts for EndsWith only when it closes
    // the name.
    EXPECT_FALSE(NameRules::EndsWith(u"priceunit", NameRules::MoneyWords()));
}

// Every word of every list does its job in Choose: no earlier rule shadows it.
TEST(NameRulesWords, EveryWordLeadsToItsGenerator) {
    // Returns a temporary byte array that lives until the end of the full expression. Its
    // constData() may be passed straight to Choose, which copies the text, but must not be kept in
    // a variable.
    const auto name = [](const QString& word) { return word.toUtf8(); };
    // For people, company and product words the word is the table's name and the column is plainly
    // "Name", so only the table can lead to the generator. A new word that also contains a word of
    // a list tried earlier would fail here.
    for (const QString& word : NameRules::PeopleWords())
        EXPECT_EQ(Choose(name(word).constData(), "Name", "nvarchar(100)").Generator, u"full-name")
            << name(word).constData();
    for (const QString& word : NameRules::CompanyWords())
        EXPECT_EQ(Choose(name(word).constData(), "Name", "nvarchar(100)").Generator, u"company")
            << name(word).constData();
    for (const QString& word : NameRules::ProductWords())
        EXPECT_EQ(Choose(name(word).constData(), "Name", "nvarchar(100)").Generator, u"product")
            << name(word).constData();
    // These words are column names. The type has no length limit because the same words give a
    // sentence, not a paragraph, in short columns.
    for (const QString& word : NameRules::LongTextWords())
        EXPECT_EQ(Choose("T", name(word).constData(), "nvarchar(max)").Generator, u"paragraph")
            << name(word).constData();
    for (const QString& word : NameRules::MoneyWords()) {
        const GeneratorChoice choice = Choose("T", name(word).constData(), "decimal(10,2)");
        EXPECT_EQ(choice.Generator, u"amount") << name(word).constData();
        EXPECT_EQ(choice.Why, u"An amount of money, from the column's name") << name(word).constData();
    }
    for (const QString& word : NameRules::FutureDateWords()) {
        const GeneratorChoice choice = Choose("T", name(word).constData(), "date");
        // The generator would be "date" for any other name as well. A start at the present moment
        // is what tells the future rule from the default, which starts five years back.
        EXPECT_EQ(choice.Rule.From, Now) << name(word).constData();
        EXPECT_EQ(choice.Why, u"A date in the next two years, from the column's name") << name(word).constData();
    }
}

TEST(NameRulesBuilders, FromNameRangeAndList) {
    const GeneratorChoice email = NameRules::FromName(QStringLiteral("email"));
    EXPECT_EQ(email.Generator, u"email");
    // The reason is built from the catalogue label of the generator, not from its key.
    EXPECT_EQ(email.Why, u"Email, from the column's name");
    // A pick by name alone sets no limits, so the rule stays equal to a default one.
    EXPECT_EQ(email.Rule, ValueRule{});

    const GeneratorChoice range = NameRules::Range(QStringLiteral("integer"), 1, 5, QStringLiteral("why"));
    EXPECT_EQ(range.Rule.Min, Decimal(1));
    EXPECT_EQ(range.Rule.Max, Decimal(5));
    // A number range leaves the date limits unset; the two kinds of limit are separate members of
    // the rule.
    EXPECT_FALSE(range.Rule.From.has_value());

    const GeneratorChoice list = NameRules::List({QStringLiteral("F"), QStringLiteral("M")}, QStringLiteral("why"));
    EXPECT_EQ(list.Generator, u"list");
    // Compares the items, because two lists built apart are never equal as lists even when they
    // hold the same values.
    EXPECT_EQ(list.Rule.Values.Items(), (std::vector<QString>{QStringLiteral("F"), QStringLiteral("M")}));
}

// ---------------------------------------------------------------------------
// Choosing a generator: a table of columns.

struct ChooseCase {
    const char* table;
    const char* column;
    const char* type;
    const char* generator;
    const char* why = nullptr;  // nullptr: the catalogue label followed by ", from the column's name"
    // Limits are decimal text, so that values such as 0.99999 are compared exactly and not as
    // rounded floating-point numbers.
    const char* min = nullptr;  // nullptr: no range
    // Looked at only when min is given, so a row must state both or neither.
    const char* max = nullptr;
};

// Lets GoogleTest name a failing row, for example as "Orders.Qty int".
std::ostream& operator<<(std::ostream& out, const ChooseCase& c) {
    return out << c.table << "." << c.column << " " << c.type;
}

// One fixture serves the three tables below: Text, Numbers and ByType.
class NameRulesChoose : public testing::TestWithParam<ChooseCase> {};

TEST_P(NameRulesChoose, PicksGeneratorReasonAndRange) {
    const ChooseCase& c = GetParam();
    const GeneratorChoice choice = Choose(c.table, c.column, c.type);
    EXPECT_EQ(choice.Generator.toStdString(), c.generator);
    if (c.why) {
        EXPECT_EQ(choice.Why.toStdString(), c.why);
    } else {
        // For rows without a reason of their own the expected text comes from the catalogue, so
        // rewording a label there needs no change to these rows.
        const GeneratorInfo* info = Generators::ByKey().Find(choice.Generator);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(choice.Why, info->Label + QStringLiteral(", from the column's name"));
    }
    if (c.min) {
        // Both limits are dereferenced next, so the test has to stop if either is unset.
        ASSERT_TRUE(choice.Rule.Min && choice.Rule.Max);
        EXPECT_EQ(*choice.Rule.Min, Decimal::Parse(QString::fromLatin1(c.min)));
        EXPECT_EQ(*choice.Rule.Max, Decimal::Parse(QString::fromLatin1(c.max)));
    } else {
        // A row without limits is a check too: the rule must not carry a range that nobody asked
        // for.
        EXPECT_FALSE(choice.Rule.Min.has_value());
        EXPECT_FALSE(choice.Rule.Max.has_value());
    }
    // The tables using this fixture contain no date columns, so a date limit here would be a stray
    // one. Date ranges have their own fixture below.
    EXPECT_FALSE(choice.Rule.From.has_value());
    EXPECT_FALSE(choice.Rule.To.has_value());
    EXPECT_TRUE(Generators::ByKey().Contains(choice.Generator));
    if (choice.Generator != u"list") {
        // Lists compare by identity, so this asks for the one shared empty list. A rule that made
        // a fresh empty list would no longer equal a default rule.
        EXPECT_EQ(choice.Rule.Values, ValueRule::EmptyValues());
    }
}

// Used where the reason is to be checked word for word instead of through the catalogue label.
constexpr const char* Words = "A few words, from the column's name";

// Several rows stand in pairs around a limit. Country gives a code in nchar(3) and a full name in
// nchar(4). Notes gives a sentence in nvarchar(199) and a paragraph from nvarchar(200) on. Others
// show the table deciding: Title is a job title in Employees but a few words in Books, and Name
// follows what the table holds. StateName in People is a person's name, so the "name" ending with
// a people table wins over "state". Flag gives no hint, so its length alone chooses between code
// and text.
INSTANTIATE_TEST_SUITE_P(
    Text, NameRulesChoose,
    testing::Values(
        ChooseCase{"People", "Email_Address", "nvarchar(200)", "email", "Email, from the column's name"},
        ChooseCase{"People", "mail", "varchar(100)", "email"}, ChooseCase{"People", "emails", "varchar(100)", "email"},
        ChooseCase{"People", "E-Mail", "xml", "email"}, ChooseCase{"People", "FirstName", "nvarchar(50)", "first-name"},
        ChooseCase{"People", "first", "nvarchar(50)", "first-name"},
        ChooseCase{"People", "MiddleName", "nvarchar(50)", "first-name"},
        ChooseCase{"People", "Surname", "nvarchar(50)", "last-name"},
        ChooseCase{"People", "last", "nvarchar(50)", "last-name"},
        ChooseCase{"Orders", "CustomerName", "nvarchar(100)", "full-name"},
        ChooseCase{"Accounts", "login", "nvarchar(100)", "user-name"},
        ChooseCase{"Accounts", "PasswordHash", "nvarchar(100)", "password"},
        ChooseCase{"People", "MobileNo", "varchar(20)", "phone"},
        ChooseCase{"People", "ZipCode", "varchar(10)", "postcode"},
        ChooseCase{"People", "ISO", "char(2)", "country-code"},
        ChooseCase{"People", "iso3", "varchar(30)", "country-code"},
        ChooseCase{"People", "Country", "char(2)", "country-code"},
        ChooseCase{"People", "Country", "nchar(3)", "country-code"},
        ChooseCase{"People", "Country", "nchar(4)", "country"},
        ChooseCase{"People", "Country", "nvarchar(100)", "country"},
        ChooseCase{"People", "Country", "sql_variant", "country"},
        ChooseCase{"Orders", "CurrencyIso", "char(3)", "currency-code"},
        ChooseCase{"Products", "ProductCode", "varchar(20)", "code"},
        ChooseCase{"Orders", "StatusCode", "varchar(20)", "code"}, ChooseCase{"Orders", "ref", "varchar(20)", "code"},
        ChooseCase{"Staff", "JobTitle", "nvarchar(100)", "job-title"},
        ChooseCase{"Employees", "Title", "nvarchar(100)", "job-title"},
        ChooseCase{"Books", "Title", "nvarchar(100)", "words"},
        ChooseCase{"People", "Gender", "nvarchar(10)", "gender"}, ChooseCase{"People", "sex", "varchar(max)", "gender"},
        ChooseCase{"Orders", "SupplierRef", "nvarchar(100)", "company"},
        ChooseCase{"Orders", "Employer", "nvarchar(100)", "company"},
        ChooseCase{"People", "Department", "nvarchar(100)", "department"},
        ChooseCase{"Orders", "item", "nvarchar(100)", "product"},
        ChooseCase{"People", "AddressLine2", "nvarchar(100)", "street-2"},
        ChooseCase{"People", "Address", "nvarchar(100)", "street"},
        ChooseCase{"People", "Town", "nvarchar(100)", "city"},
        ChooseCase{"People", "Nationality", "nvarchar(100)", "country"},
        ChooseCase{"People", "Province", "nvarchar(100)", "state"},
        ChooseCase{"People", "StateName", "nvarchar(100)", "full-name",
                   "A person's name, from the column's and the table's names"},
        ChooseCase{"People", "Website", "nvarchar(100)", "url"},
        ChooseCase{"Sites", "DomainName", "nvarchar(100)", "domain"},
        ChooseCase{"Logins", "IP", "varchar(45)", "ip-address"}, ChooseCase{"Accounts", "IBAN", "varchar(34)", "iban"},
        ChooseCase{"Accounts", "Account_No", "varchar(34)", "account-number"},
        ChooseCase{"Cars", "Color", "varchar(20)", "colour"},
        ChooseCase{"Orders", "Notes", "nvarchar(100)", "sentence"},
        ChooseCase{"Orders", "Notes", "nvarchar(199)", "sentence"},
        ChooseCase{"Orders", "Notes", "nvarchar(200)", "paragraph"},
        ChooseCase{"Orders", "Notes", "nvarchar(max)", "paragraph"},
        ChooseCase{"Orders", "Notes", "ntext", "paragraph"}, ChooseCase{"Orders", "Comments", "xml", "paragraph"},
        ChooseCase{"Customers", "Name", "nvarchar(100)", "full-name",
                   "A person's name, from the column's and the table's names"},
        ChooseCase{"Suppliers", "Name", "nvarchar(100)", "company",
                   "A company, from the column's and the table's names"},
        ChooseCase{"StockItems", "Name", "nvarchar(100)", "product",
                   "A product, from the column's and the table's names"},
        ChooseCase{"Cities", "Name", "nvarchar(100)", "city", "A city, from the column's and the table's names"},
        ChooseCase{"Countries", "Name", "nvarchar(100)", "country",
                   "A country, from the column's and the table's names"},
        ChooseCase{"Departments", "Name", "nvarchar(100)", "department",
                   "A department, from the column's and the table's names"},
        ChooseCase{"Widgets", "Name", "nvarchar(100)", "words", Words},
        ChooseCase{"Widgets", "ShortName", "char(2)", "words", Words},
        ChooseCase{"Widgets", "SubTitle", "nvarchar(100)", "words"},
        ChooseCase{"Widgets", "Flag", "char(1)", "code", "A code, from the column's length"},
        ChooseCase{"Widgets", "Flag", "nvarchar(3)", "code", "A code, from the column's length"},
        ChooseCase{"Widgets", "Flag", "nvarchar(50)", "text", "Text, from the column's type"},
        ChooseCase{"Widgets", "Flag", "xml", "text", "Text, from the column's type"},
        ChooseCase{"Widgets", "___", "nvarchar(50)", "text", "Text, from the column's type"}));

// Types bound the ranges: decimal(5,2) holds three digits before the point, hence 999.99, and
// decimal(5,5) none, hence 0.99999, while float goes up to 1000. A level in tinyint runs from 0 to
// 255, but in smallint from 1 to 1000. Short words must not match by accident: Mileage and Storage
// end in "age" yet are no ages, whereas RetirementAge is one, and Counter is not taken for a
// quantity. The year range ends with the year of Now.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NameRulesChoose,
    testing::Values(
        ChooseCase{"Places", "Latitude", "decimal(9,6)", "latitude"}, ChooseCase{"Places", "lng", "float", "longitude"},
        ChooseCase{"Places", "long", "float", "longitude"},
        ChooseCase{"Orders", "Discount", "decimal(5,2)", "decimal", "A discount, from the column's name", "0", "50"},
        ChooseCase{"Orders", "Discount", "int", "integer", "A discount, from the column's name", "0", "50"},
        ChooseCase{"Orders", "TaxPct", "real", "decimal", "A percentage, from the column's name", "0", "100"},
        ChooseCase{"Orders", "Percentage", "tinyint", "integer", "A percentage, from the column's name", "0", "100"},
        ChooseCase{"Orders", "UnitPrice", "money", "amount", "An amount of money, from the column's name", "1", "1000"},
        ChooseCase{"Orders", "Price", "int", "integer", "An amount of money, from the column's name", "1", "1000"},
        ChooseCase{"Orders", "Qty", "int", "integer", "A quantity, from the column's name", "1", "100"},
        ChooseCase{"Books", "PageCount", "int", "integer", "A quantity, from the column's name", "1", "100"},
        ChooseCase{"People", "Age", "tinyint", "integer", "An age, from the column's name", "18", "90"},
        ChooseCase{"People", "RetirementAge", "int", "integer", "An age, from the column's name", "18", "90"},
        ChooseCase{"Cars", "Mileage", "int", "integer", "A whole number, from the column's type", "1", "100000"},
        ChooseCase{"Disks", "Storage", "bigint", "integer", "A whole number, from the column's type", "1", "1000000"},
        ChooseCase{"Houses", "BuildYear", "smallint", "integer", "A year, from the column's name", "1950", "2026"},
        ChooseCase{"Houses", "year", "tinyint", "integer", "A year, from the column's name", "1950", "2026"},
        ChooseCase{"Reviews", "Stars", "tinyint", "integer", "A rating, from the column's name", "1", "5"},
        ChooseCase{"Tests", "Score", "decimal(5,2)", "integer", "A score, from the column's name", "0", "100"},
        ChooseCase{"Parcels", "Weight", "decimal(5,2)", "decimal", "A number, from the column's type", "0", "999.99"},
        ChooseCase{"Parcels", "Weight", "float", "decimal", "A number, from the column's type", "0", "1000"},
        ChooseCase{"Parcels", "Weight", "decimal(5,5)", "decimal", "A number, from the column's type", "0", "0.99999"},
        ChooseCase{"Games", "Level", "tinyint", "integer", "A whole number, from the column's type", "0", "255"},
        ChooseCase{"Games", "Level", "smallint", "integer", "A whole number, from the column's type", "1", "1000"},
        ChooseCase{"Games", "Level", "int", "integer", "A whole number, from the column's type", "1", "100000"},
        ChooseCase{"Files", "Size", "bigint", "integer", "A whole number, from the column's type", "1", "1000000"},
        ChooseCase{"Files", "Counter", "bigint", "integer", "A whole number, from the column's type", "1", "1000000"}));

// Here the type outweighs the name: Email gives true or false in a bit column and bytes in a
// varbinary one. For rowversion and hierarchyid, which no generator fits, Choose still returns the
// bytes generator, so its answer alone does not show that the column can be filled.
INSTANTIATE_TEST_SUITE_P(
    ByType, NameRulesChoose,
    testing::Values(ChooseCase{"People", "IsActive", "bit", "boolean", "True or false, from the column's type"},
                    ChooseCase{"People", "Email", "bit", "boolean", "True or false, from the column's type"},
                    ChooseCase{"People", "RowId", "uniqueidentifier", "guid", "A GUID, from the column's type"},
                    ChooseCase{"People", "StartTime", "time(0)", "time", "A time of day, from the column's type"},
                    ChooseCase{"People", "Email", "varbinary(100)", "bytes", "Bytes, from the column's type"},
                    ChooseCase{"People", "Version", "rowversion", "bytes", "Bytes, from the column's type"},
                    ChooseCase{"People", "Name", "hierarchyid", "bytes", "Bytes, from the column's type"}));

// ---------------------------------------------------------------------------
// Date rules.

struct DateCase {
    const char* column;
    const char* type;
    // Set row by row, because leap days and the limits of a type are reached only from particular
    // moments.
    DateTime now;
    const char* generator;
    const char* why;
    // The expected limits after clamping to the range of the type, not the plain sum of now and
    // the years.
    DateTime from;
    DateTime to;
};

// Leaves out the moment, so two rows with the same column and type, such as Created in datetime,
// print alike.
std::ostream& operator<<(std::ostream& out, const DateCase& c) { return out << c.column << " " << c.type; }

class NameRulesDates : public testing::TestWithParam<DateCase> {};

TEST_P(NameRulesDates, RangeClampedToTheType) {
    const DateCase& c = GetParam();
    const GeneratorChoice choice = Choose("Things", c.column, c.type, c.now);
    EXPECT_EQ(choice.Generator.toStdString(), c.generator);
    EXPECT_EQ(choice.Why.toStdString(), c.why);
    // The limits are dereferenced below, so an unset one has to end the test here.
    ASSERT_TRUE(choice.Rule.From.has_value());
    ASSERT_TRUE(choice.Rule.To.has_value());
    // Compared as text so that a failure shows two readable dates.
    EXPECT_EQ(choice.Rule.From->ToRoundTrip().toStdString(), c.from.ToRoundTrip().toStdString());
    EXPECT_EQ(choice.Rule.To->ToRoundTrip().toStdString(), c.to.ToRoundTrip().toStdString());
    EXPECT_FALSE(choice.Rule.Min.has_value());
}

// Needs a hint in the name, such as Due, Expiry or Deadline.
constexpr const char* Future = "A date in the next two years, from the column's name";
// The default for a date column whose name gives no hint, which is why the reason speaks of the
// type.
constexpr const char* Past = "A date in the last five years, from the column's type";

// Without clamping, ExpiryDate would run to 1 December 2080, but smalldatetime ends on 6 June
// 2079. Five years before 1755 is 1750, which datetime raises to 1753. A leap day falls back to 28
// February in an ordinary year, both forwards and backwards. When now lies past the end of the
// type, both limits meet there, as in 2100 for smalldatetime. The last row shows that the upper
// limit is midnight: 23:00 on 31 December 9999 is moved back to 0:00.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameRulesDates,
    testing::Values(
        DateCase{"ExpiryDate", "smalldatetime", DateTime(2078, 12, 1), "date-time", Future, DateTime(2078, 12, 1),
                 DateTime(2079, 6, 6)},
        DateCase{"DueOn", "date", Now, "date", Future, Now, DateTime(2028, 5, 1, 10, 30, 15)},
        DateCase{"ValidTo", "datetimeoffset", Now, "date-time", Future, Now, DateTime(2028, 5, 1, 10, 30, 15)},
        DateCase{"CreatedAt", "datetime2(3)", Now, "date-time", Past, DateTime(2021, 5, 1, 10, 30, 15), Now},
        DateCase{"Created", "datetime", DateTime(2024, 2, 29, 8, 0), "date-time", Past, DateTime(2019, 2, 28, 8, 0),
                 DateTime(2024, 2, 29, 8, 0)},
        DateCase{"RenewOn", "date", DateTime(2024, 2, 29), "date", Future, DateTime(2024, 2, 29),
                 DateTime(2026, 2, 28)},
        DateCase{"Created", "datetime", DateTime(1755, 3, 1), "date-time", Past, DateTime(1753, 1, 1),
                 DateTime(1755, 3, 1)},
        DateCase{"Created", "smalldatetime", DateTime(2100, 1, 1, 12, 0), "date-time", Past, DateTime(2079, 6, 6),
                 DateTime(2079, 6, 6)},
        DateCase{"Created", "date", DateTime(3, 6, 1), "date", Past, DateTime(1, 1, 1), DateTime(3, 6, 1)},
        DateCase{"Deadline", "datetime2", DateTime(9999, 6, 1, 12, 0), "date-time", Future, DateTime(9999, 6, 1, 12, 0),
                 DateTime(9999, 12, 31)},
        DateCase{"Deadline", "datetime2", DateTime(9999, 12, 31, 23, 0), "date-time", Future, DateTime(9999, 12, 31),
                 DateTime(9999, 12, 31)}));

// Birth names must win over the default for dates, which would give a range of the last five
// years. The rule stays a default one, so the range of ages is left to the generator itself.
TEST(NameRulesDates, BirthDates) {
    for (const char* column : {"DOB", "DateOfBirth", "Birthday", "birth_date"}) {
        const GeneratorChoice choice = Choose("People", column, "date");
        EXPECT_EQ(choice.Generator, u"birth-date") << column;
        EXPECT_EQ(choice.Why, u"Date of birth, from the column's name") << column;
        EXPECT_EQ(choice.Rule, ValueRule{}) << column;
    }
}

// The "gender" generator is picked for wider columns such as nvarchar(10). With room for a single
// character the choice becomes a fixed list of two letters, whichever character type the column
// has.
TEST(NameRulesChoose, GenderOfOneCharacterIsAList) {
    for (const char* type : {"char(1)", "nchar(1)", "varchar(1)"}) {
        const GeneratorChoice choice = Choose("People", "Gender", type);
        EXPECT_EQ(choice.Generator, u"list");
        EXPECT_EQ(choice.Why, u"F or M, from the column's name");
        EXPECT_EQ(choice.Rule.Values.Items(), (std::vector<QString>{QStringLiteral("F"), QStringLiteral("M")}));
        EXPECT_FALSE(choice.Rule.Min.has_value());
    }
}

// Builds the records by hand because the Choose helper always sets the schema to dbo. If the
// schema counted, "customer" would turn the Name column into a person's name; as Widgets says
// nothing about its rows, plain words are expected.
TEST(NameRulesChoose, TableSchemaIsNotPartOfTheTableName) {
    Sql::Schema::TableInfo table;
    table.Schema = QStringLiteral("customer");  // would match a people word
    table.Name = QStringLiteral("Widgets");
    Sql::Schema::ColumnInfo column;
    column.Name = QStringLiteral("Name");
    EXPECT_EQ(NameRules::Choose(table, column, FillType::Parse(u"nvarchar(50)"), Now).Generator, u"words");
}

// Runs 16 types against 12 names, 192 picks in all. Types such as rowversion and hierarchyid are
// left out, because no generator fits them and the check could not pass.
TEST(NameRulesChoose, EveryPickFitsItsColumn) {
    // Whatever the name, the generator chosen for a supported type fits it.
    const char* types[] = {"int",          "tinyint",  "decimal(9,2)",   "money", "float",
                           "bit",          "char(1)",  "nvarchar(max)",  "xml",   "sql_variant",
                           "date",         "datetime", "datetimeoffset", "time",  "uniqueidentifier",
                           "varbinary(10)"};
    // The names carry strong hints that often clash with the type, such as Email on a date column
    // or Price on a bit column. A name rule that forgot to look at the type would fail in those
    // pairs.
    const char* columns[] = {"Name",    "Email",  "Price",    "Age",  "Created", "Notes",
                             "Country", "Gender", "Latitude", "Flag", "DueDate", "Id"};
    for (const char* type : types) {
        for (const char* column : columns) {
            const GeneratorChoice choice = Choose("Customers", column, type);
            // Joins the two halves of the feature: a generator that Choose suggests must be one
            // that Fits accepts for the same type. A new name rule or a narrower fit has to keep
            // them in step.
            EXPECT_TRUE(Generators::Fits(choice.Generator, FillType::Parse(QString::fromLatin1(type))))
                << column << " " << type << " -> " << choice.Generator.toStdString();
        }
    }
}

}  // namespace
}  // namespace Vantrel::Fernlot
