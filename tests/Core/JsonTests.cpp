// The JSON reader's two sets of rules, the writer's layout and the two ways
// of quoting strings.

#include "Core/Json/JsonReader.h"
#include "Core/Json/JsonText.h"
#include "Core/Json/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace Vantrel::Core::Json {
namespace {

constexpr JsonReader::Rules Strict{.MaxBytes = 1024, .MaxDepth = 4};
constexpr JsonReader::Rules Lenient{.MaxBytes = 1024, .MaxDepth = 4, .Lenient = true, .NamesIgnoreCase = true};

// Reads `text` as one object of members "a" (a whole number) and "b" (a
// text), skipping others; the value of "a", or the failure's path.
QString ReadA(const QByteArray& text, JsonReader::Rules rules) {
    try {
        JsonReader in(text, rules);
        std::optional<int32_t> a;
        in.Object([&](const QString& name) {
            if (in.Is(name, u"a"))
                a = in.Int32();
            else if (in.Is(name, u"b"))
                in.Text();
            else
                in.Skip();
        });
        in.End();
        return a ? QString::number(*a) : QStringLiteral("none");
    } catch (const JsonReadException& e) {
        return QStringLiteral("fails at %1 %2:%3").arg(e.Path()).arg(e.Line()).arg(e.Column());
    }
}

TEST(JsonReader, TheLenientRulesTakeWhatTheStrictOnesRefuse) {
    const struct {
        const char* text;
        const char* strict;
        const char* lenient;
    } cases[] = {
        {R"({"a": 1, "b": "x"})", "1", "1"},
        {R"({"A": 1})", "none", "1"},
        {"// before\n{\"a\": 2}", "fails at $ 1:1", "2"},
        {R"({"a": /* here */ 3})", "fails at $.a 1:7", "3"},
        {R"({"a": 4,})", "fails at $.a 1:9", "4"},
        {R"({"x": [1, 2,], "a": 5})", "fails at $.x[1] 1:13", "5"},
        {R"({"x": [[[[1]]]], "a": 6})", "fails at $.x[0][0][0] 1:10", "fails at $.x[0][0][0] 1:10"},
        {R"({"a": 1.0})", "fails at $.a 1:7", "fails at $.a 1:7"},
        {R"({"a": 2147483648})", "fails at $.a 1:7", "fails at $.a 1:7"},
        {R"({"a": -2147483648})", "-2147483648", "-2147483648"},
        {"{\"b\": \"\xC3\x28\"}", "fails at $.b 1:8", "fails at $.b 1:8"},
        {R"({"a": 7} x)", "fails at $ 1:10", "fails at $ 1:10"},
        {"{\"a\": 8}\n/* open", "fails at $ 2:1", "fails at $ 2:1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadA(c.text, Strict), QString::fromUtf8(c.strict)) << c.text;
        EXPECT_EQ(ReadA(c.text, Lenient), QString::fromUtf8(c.lenient)) << c.text;
    }
    // A text longer than the rules allow is refused before it is read.
    EXPECT_EQ(ReadA("{\"b\": \"" + QByteArray(1024, 'x') + "\"}", Lenient), QStringLiteral("fails at $ 1:1"));
}

TEST(JsonWriter, IndentsByTwoBlanksAndWritesEmptyContainersOnOneLine) {
    JsonWriter out(&JsonText::QuoteRelaxed);
    out.Open('{');
    out.Name(QStringLiteral("list"));
    out.Open('[');
    out.Element();
    out.Number(-1);
    out.Element();
    out.Open('{');
    out.Close('}');
    out.Close(']');
    out.Name(QStringLiteral("none"));
    out.Open('[');
    out.Close(']');
    out.Name(QStringLiteral("flag"));
    out.Flag(true);
    out.Name(QStringLiteral("null"));
    out.Null();
    out.Close('}');
    EXPECT_EQ(out.Take(), QByteArray("{\n"
                                     "  \"list\": [\n"
                                     "    -1,\n"
                                     "    {}\n"
                                     "  ],\n"
                                     "  \"none\": [],\n"
                                     "  \"flag\": true,\n"
                                     "  \"null\": null\n"
                                     "}"));
}

// The project file's strings were written by nlohmann's writer with its
// relaxed escaping; they stay byte for byte as it writes them.
TEST(JsonText, TheRelaxedQuotingWritesWhatNlohmannWrites) {
    QString every;
    for (char16_t c = 0; c < 0x80; ++c)
        every += QChar(c);
    const QString texts[] = {
        every,
        QStringLiteral("caf\u00e9 <&> \u4e2d\u6587"),
        QString::fromUcs4(U"\U0001F600 emoji"),
        QString(QChar(0xD800)) + QStringLiteral(" lone ") + QChar(0xDC00),
        QString(),
    };
    for (const QString& text : texts) {
        const std::string expected =
            nlohmann::json(text.toStdString()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        EXPECT_EQ(JsonText::QuoteRelaxed(text).toStdString(), expected) << text.toStdString();
    }
}

TEST(JsonText, TheDesktopsQuotingEscapesAsDotNetDoes) {
    EXPECT_EQ(JsonText::Quote(QStringLiteral("a\"b<c>&'+`\\\n\u00e9")),
              QByteArray(R"("a\u0022b\u003Cc\u003E\u0026\u0027\u002B\u0060\\\n\u00E9")"));
    EXPECT_EQ(JsonText::Quote(QString::fromUcs4(U"\U0001F600")), QByteArray(R"("\uD83D\uDE00")"));
    EXPECT_EQ(JsonText::Quote(QString(QChar(0xD800))), QByteArray(R"("\uFFFD")"));
}

}  // namespace
}  // namespace Vantrel::Core::Json
