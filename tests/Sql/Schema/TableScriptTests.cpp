#include "Sql/Schema/TableScript.h"

#include "tests/Sql/Schema/QStringPrinter.h"

#include <gtest/gtest.h>

namespace Vantrel::Sql::Schema {
namespace {

using namespace Qt::StringLiterals;

struct QuoteCase {
    QString name;
    QString quoted;
};

class QuoteTest : public testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTest, BracketsTheNameAndDoublesClosingBrackets) {
    EXPECT_EQ(TableScript::Quote(GetParam().name), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Names, QuoteTest,
    testing::Values(QuoteCase{u"a]b"_s, u"[a]]b]"_s}, QuoteCase{u""_s, u"[]"_s}, QuoteCase{QString(), u"[]"_s},
                    QuoteCase{u"Order Details"_s, u"[Order Details]"_s}, QuoteCase{u"]"_s, u"[]]]"_s},
                    QuoteCase{u"]]x]]"_s, u"[]]]]x]]]]]"_s}, QuoteCase{u"[x"_s, u"[[x]"_s},
                    QuoteCase{u"a'b\"c;--"_s, u"[a'b\"c;--]"_s},
                    QuoteCase{QString::fromUtf8("full\xEF\xBC\xBDwidth"), QString::fromUtf8("[full\xEF\xBC\xBDwidth]")},
                    QuoteCase{QString::fromUtf8("Kundé名前"), QString::fromUtf8("[Kundé名前]")},
                    QuoteCase{QString::fromUtf8("x\xF0\x9F\x98\x80]"), QString::fromUtf8("[x\xF0\x9F\x98\x80]]]")}));

TEST(QuoteNameTest, QuotesSchemaAndNameSeparately) {
    EXPECT_EQ(TableScript::QuoteName(u"dbo", u"Order Details"), u"[dbo].[Order Details]");
    EXPECT_EQ(TableScript::QuoteName(u"a.b", u"c]"), u"[a.b].[c]]]");
    EXPECT_EQ(TableScript::QuoteName(u"", u""), u"[].[]");
}

}  // namespace
}  // namespace Vantrel::Sql::Schema
