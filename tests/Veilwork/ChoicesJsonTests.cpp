// The choices' JSON mapping: members named and ordered from a record's
// member list, what is left out or written as null, and how maps, empty
// values and unknown members are read under both files' rules.

#include "Core/Json/JsonText.h"
#include "Veilwork/ChoicesJson.h"
#include "Veilwork/ScrambleOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace Vantrel::Veilwork {
namespace {

using Core::Json::JsonReader;
using Core::Json::JsonReadException;
using Core::Json::JsonWriter;

// A column choice with one setting more than today's: the mapping needs
// nothing to write and read it.
struct GrownChoice {
    ScrambleRule Rule = ScrambleRule::Keep;
    std::optional<QString> Generator;
    std::optional<int32_t> Digits;
    static constexpr auto MemberList() {
        using R = GrownChoice;
        const std::tuple members{Platform::Member(u"Rule", &R::Rule), Platform::Member(u"Generator", &R::Generator),
                                 Platform::Member(u"Digits", &R::Digits)};
        return Platform::ListMembers(u"GrownChoice", members);
    }
    friend bool operator==(const GrownChoice&, const GrownChoice&) = default;
};

struct Sheet {
    QString Title;
    int32_t Count = 0;
    bool Done = false;
    NameMap<std::optional<GrownChoice>> Choices;
    NameMap<GrownChoice> Required;
    std::vector<int32_t> Numbers;
    static constexpr auto MemberList() {
        using R = Sheet;
        const std::tuple members{Platform::Member(u"Title", &R::Title),       Platform::Member(u"Count", &R::Count),
                                 Platform::Member(u"Done", &R::Done),         Platform::Member(u"Choices", &R::Choices),
                                 Platform::Member(u"Required", &R::Required), Platform::Member(u"Numbers", &R::Numbers)};
        return Platform::ListMembers(u"Sheet", members);
    }
};

constexpr JsonReader::Rules Strict{.MaxBytes = 1 << 20, .MaxDepth = 32};
constexpr JsonReader::Rules Lenient{.MaxBytes = 1 << 20, .MaxDepth = 32, .Lenient = true, .NamesIgnoreCase = true};

template <class R>
QByteArray Written(const R& record) {
    JsonWriter out(&Core::Json::JsonText::QuoteRelaxed);
    ChoicesJson::Write(out, record);
    return out.Take();
}

template <class R>
R Read(const QByteArray& text, JsonReader::Rules rules = Strict) {
    JsonReader in(text, rules);
    R record;
    ChoicesJson::Read(in, record);
    in.End();
    return record;
}

TEST(ChoicesJson, MembersAreNamedAndOrderedByTheRecordsMemberList) {
    EXPECT_EQ(ChoicesJson::MemberName(u"BatchSize"), QStringLiteral("batchSize"));
    const GrownChoice mask{.Rule = ScrambleRule::Mask, .Digits = 3};
    EXPECT_EQ(Written(mask), QByteArray("{\n  \"rule\": \"Mask\",\n  \"digits\": 3\n}"));
    EXPECT_EQ(Read<GrownChoice>(Written(mask)), mask);

    Sheet sheet;
    sheet.Title = QStringLiteral("t");
    sheet.Choices = NameMap<std::optional<GrownChoice>>(
        {{QStringLiteral("a"), GrownChoice{.Rule = static_cast<ScrambleRule>(12)}}, {QStringLiteral("b"), std::nullopt}});
    sheet.Numbers = {1, 2};
    const QByteArray text = Written(sheet);
    EXPECT_EQ(text, QByteArray("{\n"
                               "  \"title\": \"t\",\n"
                               "  \"count\": 0,\n"
                               "  \"done\": false,\n"
                               "  \"choices\": {\n"
                               "    \"a\": {\n"
                               "      \"rule\": 12\n"
                               "    },\n"
                               "    \"b\": null\n"
                               "  },\n"
                               "  \"required\": {},\n"
                               "  \"numbers\": [\n"
                               "    1,\n"
                               "    2\n"
                               "  ]\n"
                               "}"));
    const Sheet back = Read<Sheet>(text);
    EXPECT_EQ(back.Title, sheet.Title);
    EXPECT_EQ(back.Choices.size(), 2u);
    EXPECT_EQ(static_cast<int>((*back.Choices.Find(u"A"))->Rule), 12);
    EXPECT_FALSE(*back.Choices.Find(u"b"));
    EXPECT_EQ(back.Numbers, sheet.Numbers);
}

TEST(ChoicesJson, ReadingStartsFromEmptyValuesAndKeepsTheFirstOfNamesThatDifferInCase) {
    const Sheet sheet = Read<Sheet>(R"({"unknown": {"deep": [1, {"x": null}]}, "choices": {
        "a": {"rule": "dateshift"}, "A": {"rule": 1}, "a": {"rule": "MASK", "digits": null}, "n": null},
        "required": {"r": null, "s": {}, "r": {"digits": 5}}, "numbers": null})");
    EXPECT_TRUE(sheet.Title.isNull());
    EXPECT_EQ(sheet.Count, 0);
    ASSERT_EQ(sheet.Choices.size(), 2u);
    const GrownChoice& a = **sheet.Choices.Find(u"a");
    EXPECT_EQ(a.Rule, ScrambleRule::Mask) << "the last value of a name given twice";
    EXPECT_FALSE(a.Digits);
    EXPECT_TRUE(sheet.Choices.Contains(u"n"));
    ASSERT_EQ(sheet.Required.size(), 2u) << "a null is dropped where a value may not be missing";
    EXPECT_EQ(sheet.Required.Find(u"r")->Digits, 5);
    EXPECT_TRUE(sheet.Numbers.empty());
}

TEST(ChoicesJson, EachFilesRulesDecideOnNamesAndSyntax) {
    const QByteArray text = R"({"Title": "x", /* note */ "count": 2,})";
    EXPECT_THROW(Read<Sheet>(text), JsonReadException);
    const Sheet lenient = Read<Sheet>(text, Lenient);
    EXPECT_EQ(lenient.Title, QStringLiteral("x"));
    EXPECT_EQ(lenient.Count, 2);
    EXPECT_TRUE(Read<Sheet>(R"({"Title": "x"})").Title.isNull()) << "another member when names are exact";

    const char* const wrong[] = {
        R"({"title": 1})",  R"({"count": "2"})",        R"({"done": 0})",
        R"({"choices": []})", R"({"choices": {"a": {"rule": "Scrub"}}})", R"({"numbers": {}})",
    };
    for (const char* bad : wrong)
        EXPECT_THROW(Read<Sheet>(bad), JsonReadException) << bad;
}

}  // namespace
}  // namespace Vantrel::Veilwork
