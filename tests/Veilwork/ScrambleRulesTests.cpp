// The automatic rule of a column, over a table of columns.

#include "Veilwork/ScrambleRules.h"
#include "tests/support/SchemaFixture.h"

#include <gtest/gtest.h>

namespace Vantrel::Veilwork {
namespace {

using namespace Vantrel::Testing::SchemaFixture;

struct ProposedRuleCase {
    const char* column;
    const char* type;
    ScrambleRule rule;
    const char* generator;  // nullptr: none
    const char* why;        // nullptr: not checked
    int keep = 4;
};

std::ostream& operator<<(std::ostream& out, const ProposedRuleCase& c) { return out << c.column << " " << c.type; }

const char* const SecretWhy = "A secret, from the column's name: every letter and digit changes";
const char* const IdWhy =
    "An account, card or ID number, from the column's name: all but the last few letters and digits change";
const char* const KeptWhy = "Kept: nothing in its name says it is personal";

class AutomaticRule : public testing::TestWithParam<ProposedRuleCase> {};

TEST_P(AutomaticRule, ChoosesRuleGeneratorAndWhy) {
    const ProposedRuleCase& c = GetParam();
    const auto column = Column(QString::fromUtf8(c.column), QString::fromUtf8(c.type));
    const auto table = Table(QStringLiteral("dbo.Customer"), {column});
    const ScrambleChoice choice =
        ScrambleRules::Choose(table, column, Fernlot::FillType::Parse(column.Type), Platform::DateTime(2026, 5, 1));
    EXPECT_EQ(choice.Rule, c.rule);
    if (c.generator) {
        EXPECT_EQ(choice.Generator, QString::fromUtf8(c.generator));
    } else {
        EXPECT_FALSE(choice.Generator.has_value());
    }
    if (c.why) {
        EXPECT_EQ(choice.Why, QString::fromUtf8(c.why));
    }
    EXPECT_EQ(choice.Keep, c.keep);
}

INSTANTIATE_TEST_SUITE_P(Columns, AutomaticRule,
                         testing::Values(
                             // Secrets keep no character at all.
                             ProposedRuleCase{"PIN", "nvarchar(10)", ScrambleRule::Mask, nullptr, SecretWhy, 0},
                             ProposedRuleCase{"PIN", "int", ScrambleRule::Keep, nullptr, KeptWhy},
                             ProposedRuleCase{"CardPin", "nvarchar(10)", ScrambleRule::Keep, nullptr, KeptWhy},
                             ProposedRuleCase{"UserPassword", "nvarchar(100)", ScrambleRule::Mask, nullptr, SecretWhy, 0},
                             ProposedRuleCase{"api_token", "varchar(200)", ScrambleRule::Mask, nullptr, SecretWhy, 0},
                             ProposedRuleCase{"CVV", "char(3)", ScrambleRule::Mask, nullptr, SecretWhy, 0},
                             // Account, card and ID numbers keep their last few characters.
                             ProposedRuleCase{"CreditCardNumber", "nvarchar(20)", ScrambleRule::Mask, nullptr, IdWhy},
                             ProposedRuleCase{"CardNumber", "bigint", ScrambleRule::Keep, nullptr, KeptWhy},
                             ProposedRuleCase{"IBAN", "nvarchar(34)", ScrambleRule::Mask, nullptr, IdWhy},
                             ProposedRuleCase{"AccountNo", "varchar(20)", ScrambleRule::Mask, nullptr, IdWhy},
                             ProposedRuleCase{"National_Insurance_No", "char(9)", ScrambleRule::Mask, nullptr, IdWhy},
                             // The secret rule comes first.
                             ProposedRuleCase{"BankAccountPassword", "nvarchar(50)", ScrambleRule::Mask, nullptr, SecretWhy, 0},
                             // Pay.
                             ProposedRuleCase{"AnnualSalary", "decimal(12,2)", ScrambleRule::Noise, nullptr,
                                      "Pay, from the column's name: moved up or down a little"},
                             ProposedRuleCase{"Salary", "varchar(50)", ScrambleRule::Keep, nullptr, KeptWhy},
                             ProposedRuleCase{"SalesCommission", "float", ScrambleRule::Noise, nullptr, nullptr},
                             ProposedRuleCase{"WageBand", "tinyint", ScrambleRule::Noise, nullptr, nullptr},
                             ProposedRuleCase{"Price", "money", ScrambleRule::Keep, nullptr, KeptWhy},
                             // Dates of birth.
                             ProposedRuleCase{"DateOfBirth", "date", ScrambleRule::DateShift, nullptr,
                                      "A date of birth, from the column's name: moved by up to a year"},
                             ProposedRuleCase{"BirthDate", "nvarchar(20)", ScrambleRule::Keep, nullptr, KeptWhy},
                             // Personal generators.
                             ProposedRuleCase{"Email", "varchar(200)", ScrambleRule::Fake, "email",
                                      "Email, from the column's name: a fake one"},
                             ProposedRuleCase{"FirstName", "nvarchar(50)", ScrambleRule::Fake, "first-name", nullptr},
                             ProposedRuleCase{"Latitude", "decimal(9,6)", ScrambleRule::Fake, "latitude", nullptr},
                             ProposedRuleCase{"Latitude", "varchar(20)", ScrambleRule::Keep, nullptr, KeptWhy},
                             ProposedRuleCase{"Phone", "nvarchar(30)", ScrambleRule::Fake, "phone",
                                      "Phone number, from the column's name: a fake one"},
                             // Generators that are not personal.
                             ProposedRuleCase{"Gender", "char(1)", ScrambleRule::Keep, nullptr, KeptWhy},
                             ProposedRuleCase{"Company", "nvarchar(100)", ScrambleRule::Keep, nullptr, KeptWhy},
                             ProposedRuleCase{"City", "nvarchar(100)", ScrambleRule::Keep, nullptr, KeptWhy},
                             ProposedRuleCase{"Notes", "nvarchar(max)", ScrambleRule::Keep, nullptr, KeptWhy}));

TEST(ScrambleRulesLists, Sizes) {
    EXPECT_EQ(ScrambleRules::PersonalGenerators().size(), 12);
    EXPECT_EQ(ScrambleRules::IdNumberWords().size(), 31);
    EXPECT_EQ(ScrambleRules::SecretWords().size(), 8);
    EXPECT_EQ(ScrambleRules::PayWords().size(), 6);
    EXPECT_TRUE(ScrambleRules::Has(u"customersalary", ScrambleRules::PayWords()));
    EXPECT_FALSE(ScrambleRules::Has(u"CustomerSalary", ScrambleRules::PayWords()));  // ordinal
}

}  // namespace
}  // namespace Vantrel::Veilwork
