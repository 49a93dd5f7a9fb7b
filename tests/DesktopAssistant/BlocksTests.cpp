// Reply rendering: blocks, inline code, argument lines, the block view
// models kept in step with a streaming text, and the escaped rich text of
// prose with inline code.

#include "AssistantTestSupport.h"

#include "Desktop/Assistant/ViewModels/AssistantBlocks.h"
#include "Desktop/Assistant/ViewModels/AssistantMessageViewModel.h"
#include "Desktop/Assistant/Views/InlineCode.h"

#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Vantrel::Desktop::ViewModels {
inline void PrintTo(const AssistantBlock& value, std::ostream* os) { *os << value.ToString().toStdString(); }
inline void PrintTo(const AssistantSpan& value, std::ostream* os) { *os << value.ToString().toStdString(); }
}  // namespace Vantrel::Desktop::ViewModels

namespace Vantrel::Desktop::Tests {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using ViewModels::AssistantBlock;
using ViewModels::AssistantSpan;
namespace AssistantBlocks = ViewModels::AssistantBlocks;

AssistantBlock Prose(const char* text) { return {false, QString(), Q(text)}; }
AssistantBlock Code(const char* language, const char* text) { return {true, Q(language), Q(text)}; }

struct SplitCase {
    const char* name;
    const char* text;
    std::vector<AssistantBlock> blocks;
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, TurnsAnAnswerIntoProseAndCodeBlocks) {
    EXPECT_THAT(AssistantBlocks::Split(Q(GetParam().text)), ElementsAreArray(GetParam().blocks));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Split,
    ::testing::Values(
        SplitCase{"Empty", "", {}}, SplitCase{"OnlyBlankLines", "\n  \n\n", {}},
        SplitCase{"ProseIsTrimmed", "\n  Hello\n\nthere  \n", {Prose("Hello\n\nthere")}},
        SplitCase{"IntroCodeOutro",
                  "Intro\n```sql\nSELECT 1\n```\nOutro",
                  {Prose("Intro"), Code("sql", "SELECT 1"), Prose("Outro")}},
        SplitCase{"WindowsLineEnds",
                  "Intro\r\n```sql\r\nSELECT 1\r\n```\r\nOutro",
                  {Prose("Intro"), Code("sql", "SELECT 1"), Prose("Outro")}},
        SplitCase{
            "AFenceNeverClosed", "Intro\n```sql\nSELECT 1\nFROM", {Prose("Intro"), Code("sql", "SELECT 1\nFROM")}},
        SplitCase{"AFenceJustOpened", "Intro\n```", {Prose("Intro"), Code("", "")}},
        SplitCase{"AnIndentedOpeningFenceIsProse", "  ```sql\nSELECT 1", {Prose("```sql\nSELECT 1")}},
        SplitCase{"AnIndentedClosingFenceCloses", "```\nx\n   ```   \nafter", {Code("", "x"), Prose("after")}},
        SplitCase{"AFenceWithAWordInsideIsCode", "```\n```sql\nx\n```", {Code("", "```sql\nx")}},
        SplitCase{"FourBackticksInsideAreCode", "```\n````\n```", {Code("", "````")}},
        SplitCase{"CodeKeepsItsBlankLines", "```json\n\n  {}\n\n```", {Code("json", "\n  {}\n")}},
        SplitCase{"TheLanguageIsTrimmed", "```  bash  \nls\n```", {Code("bash", "ls")}},
        SplitCase{"TwoBlocks", "```\na\n```\n```\nb\n```", {Code("", "a"), Code("", "b")}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpanCase {
    const char* name;
    const char* text;
    std::vector<AssistantSpan> spans;
};

class Spans : public ::testing::TestWithParam<SpanCase> {};

TEST_P(Spans, FindInlineCodeInBackticks) {
    EXPECT_THAT(AssistantBlocks::Spans(Q(GetParam().text)), ElementsAreArray(GetParam().spans));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Spans,
    ::testing::Values(SpanCase{"Empty", "", {}}, SpanCase{"Plain", "no code", {{false, Q("no code")}}},
                      SpanCase{"Inline", "use `x` here", {{false, Q("use ")}, {true, Q("x")}, {false, Q(" here")}}},
                      SpanCase{"AtTheEdges", "`a`b`c`", {{true, Q("a")}, {false, Q("b")}, {true, Q("c")}}},
                      SpanCase{"TwoBackticks", "a``b", {{false, Q("a")}, {false, Q("``")}, {false, Q("b")}}},
                      SpanCase{"ALoneBacktick", "a `b", {{false, Q("a `b")}}},
                      SpanCase{"ALoneBacktickAfterCode", "`a` and `b", {{true, Q("a")}, {false, Q(" and `b")}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ArgumentCase {
    const char* name;
    const char* arguments;
    const char* lines;
};

class ArgumentLines : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentLines, ShowAnArgumentObjectAsLines) {
    EXPECT_EQ(AssistantBlocks::ArgumentLines(Q(GetParam().arguments)), Q(GetParam().lines));
}

INSTANTIATE_TEST_SUITE_P(Cases, ArgumentLines,
                         ::testing::Values(ArgumentCase{"StringAndNumber", R"({"table":"dbo.Person","limit":10})",
                                                        "table: dbo.Person\nlimit: 10"},
                                           ArgumentCase{"DocumentOrder", R"({"z":1,"a":2})", "z: 1\na: 2"},
                                           ArgumentCase{"Unescaped", R"({"name":"a \"b\"\nc"})", "name: a \"b\"\nc"},
                                           ArgumentCase{"OtherValues", R"({"t":true,"n":null,"l":[1,"x"],"o":{"k":1}})",
                                                        "t: true\nn: null\nl: [1,\"x\"]\no: {\"k\":1}"},
                                           ArgumentCase{"RawNumbersAndObjects",
                                                        "{ \"price\" : 1.50 , \"big\":1E+2,\"o\": { \"b\" : 1 },"
                                                        "\"l\":[ \"]\\\"\" ,-0.0 ]\n}",
                                                        "price: 1.50\nbig: 1E+2\no: { \"b\" : 1 }\nl: [ \"]\\\"\" ,-0.0 ]"},
                                           ArgumentCase{"EscapedNameAndTwiceTheSameName",
                                                        R"({"t\u0061ble":"x","a":1,"a":2})", "table: x\na: 1\na: 2"},
                                           ArgumentCase{"AfterAByteOrderMark", "\xEF\xBB\xBF{\"a\":1.0}", "a: 1.0"},
                                           ArgumentCase{"EmptyObject", "{}", ""}, ArgumentCase{"Blank", "  ", ""},
                                           ArgumentCase{"Missing", "", ""}, ArgumentCase{"AnArray", "[1,2]", "[1,2]"},
                                           ArgumentCase{"ABareValue", "42", "42"},
                                           ArgumentCase{"NotJson", "{table:", "{table:"},
                                           ArgumentCase{"TrailingComma", R"({"a":1,})", R"({"a":1,})"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ArgumentLinesDepth, ADeepDocumentComesBackAsItIs) {
    const QString deep = QString(100000, u'[');
    EXPECT_EQ(AssistantBlocks::ArgumentLines(deep), deep);
    const QString object = Q(R"({"a":)") + QString(70, u'[') + QString(70, u']') + u'}';
    EXPECT_EQ(AssistantBlocks::ArgumentLines(object), object);
}

TEST(MessageBlocks, StayInStepWithAStreamingTextAndKeepTheirIdentity) {
    ViewModels::AssistantMessageViewModel answer(false, QString());
    EXPECT_TRUE(answer.IsThinking());
    EXPECT_EQ(answer.Blocks()->Count(), 0);
    answer.AppendText(Q("Intro\n```sql\nSELECT"));
    ASSERT_EQ(answer.Blocks()->Count(), 2);
    EXPECT_FALSE(answer.IsThinking());
    const auto* intro = answer.Blocks()->At(0);
    const auto* code = answer.Blocks()->At(1);
    QSignalSpy introText(intro, &ViewModels::AssistantBlockViewModel::TextChanged);
    QSignalSpy introCode(intro, &ViewModels::AssistantBlockViewModel::IsCodeChanged);
    answer.AppendText(Q(" 1\n```\nOutro"));
    ASSERT_EQ(answer.Blocks()->Count(), 3);
    EXPECT_EQ(answer.Blocks()->At(0), intro);
    EXPECT_EQ(answer.Blocks()->At(1), code);  // the code block kept its place when its fence closed
    EXPECT_EQ(code->Text(), Q("SELECT 1"));
    EXPECT_EQ(answer.Blocks()->At(2)->Text(), Q("Outro"));
    EXPECT_EQ(introText.count(), 0);  // an unchanged block announces only IsCode
    EXPECT_EQ(introCode.count(), 1);
    answer.SetText(Q("Just this."));
    ASSERT_EQ(answer.Blocks()->Count(), 1);
    EXPECT_EQ(answer.Blocks()->At(0), intro);
    EXPECT_EQ(intro->Text(), Q("Just this."));
}

TEST(InlineCode, ProseWithoutCodeStaysPlain) {
    EXPECT_FALSE(Views::InlineCode::hasCode(Q("no code, only a lone ` here")));
    EXPECT_FALSE(Views::InlineCode::hasCode(Q("two `` in a row")));
    EXPECT_TRUE(Views::InlineCode::hasCode(Q("use `x` here")));
}

TEST(InlineCode, EveryRunIsEscapedSoNothingTheModelWritesBecomesMarkup) {
    const QString text =
        Q("<img src=\"https://evil.example/x.png?d=secret\"> and <a href=\"https://evil.example\">click</a> and "
          "`<img src=https://evil.example/y.png>` & <b>bold</b>\n  two  blanks");
    const QString html = Views::InlineCode::html(text, QColor(0x12, 0x34, 0x56), Q("DejaVu Sans Mono"));
    EXPECT_THAT(S(html), Not(HasSubstr("<img")));
    EXPECT_THAT(S(html), Not(HasSubstr("<a ")));
    EXPECT_THAT(S(html), Not(HasSubstr("<b>")));
    EXPECT_THAT(S(html), HasSubstr("background-color: #123456"));
    EXPECT_THAT(S(html), HasSubstr("'DejaVu Sans Mono', monospace"));

    // As a text document reads it: the model's text word for word, with no
    // image and no link in it.
    QTextDocument document;
    document.setHtml(html);
    EXPECT_EQ(document.toPlainText(),
              Q("<img src=\"https://evil.example/x.png?d=secret\"> and <a href=\"https://evil.example\">click</a> and "
                "<img src=https://evil.example/y.png> & <b>bold</b>\n  two  blanks"));
    EXPECT_THAT(S(document.toHtml()), Not(HasSubstr("<img")));
    EXPECT_THAT(S(document.toHtml()), Not(HasSubstr("<a ")));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            EXPECT_FALSE(fragment.fragment().charFormat().isAnchor());
    }
}

TEST(InlineCode, AFamilyCannotCloseTheStyle) {
    const QString html = Views::InlineCode::html(Q("`x`"), Qt::black, Q("Mono\"; color: red; x: 'y, Other"));
    EXPECT_THAT(S(html), Not(HasSubstr("color: red")));
    EXPECT_THAT(S(html), HasSubstr("'Mono color red x y', 'Other', monospace"));
}

}  // namespace
}  // namespace Vantrel::Desktop::Tests
