#include "Core/Diagnostics/ScrubPattern.h"
#include "Core/Diagnostics/SecretScrubber.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>

namespace Vantrel::Core::Diagnostics {
namespace {

struct ScrubCase {
    const char* name;
    QString input;
    QString expected;
};

void PrintTo(const ScrubCase& c, std::ostream* os) { *os << c.name; }

QString U(const char16_t* text) { return QString::fromUtf16(text); }

const std::vector<ScrubCase>& Cases() {
    static const std::vector<ScrubCase> cases{
        {"NoSecret", U(u"Opened dbo.Customers in 12 ms."), U(u"Opened dbo.Customers in 12 ms.")},
        {"AuthorizationBearer", U(u"Authorization: Bearer abc.def-ghi"), U(u"Authorization: ***")},
        {"AuthorizationEqualsLowerCaseKeepsComma", U(u"authorization=Basic dXNlcjpwYXNz, next"),
         U(u"authorization=***, next")},
        {"AuthorizationUnicodeBlanks", U(u"Authorization:\u00A0Bearer\u2003tok123"), U(u"Authorization:\u00A0***")},
        {"BearerLowerCaseManyBlanks", U(u"sent bearer    abc-DEF_123.x~y+z/w== to"), U(u"sent Bearer *** to")},
        {"WebTokenAlone", U(u"eyJhbGciOi.eyJzdWIiOi.c2lnbmF0dXJl"), U(u"***")},
        {"WebTokenEmptyThirdPart", U(u"token eyJhbGciOi.eyJzdWIiOi. end"), U(u"token *** end")},
        {"WebTokenCaseMatters", U(u"EYJhbGciOi.eyJzdWIiOi.c2lnbmF0dXJl"), U(u"EYJhbGciOi.eyJzdWIiOi.c2lnbmF0dXJl")},
        {"UrlPassword", U(u"https://user:p%40ss@host.example/path?x=1"), U(u"https://user:***@host.example/path?x=1")},
        {"UrlWithoutPassword", U(u"https://user@host.example/path"), U(u"https://user@host.example/path")},
        {"JsonPasswordAnyCaseEscapedQuote", U(u"{\"PassWord\" : \"a\\\"b\", \"user\":\"x\"}"),
         U(u"{\"PassWord\":\"***\", \"user\":\"x\"}")},
        {"JsonValueStringButNotNumberOrNull", U(u"{\"value\":\"row data\",\"token\":42,\"Token\":null}"),
         U(u"{\"value\":\"***\",\"token\":42,\"Token\":null}")},
        {"JsonEscapeOfCarriageReturnAndLineSeparator", U(u"{\"pwd\":\"a\\\rb\\\u2028c\\\u0085\"}"),
         U(u"{\"pwd\":\"***\"}")},
        {"ConnectionStringPassword", U(u"Server=db;User Id=sa;Password=p@ss;Encrypt=True"),
         U(u"Server=db;User Id=sa;Password=***;Encrypt=True")},
        {"QuotedAccountKey", U(u"AccountKey=\"abc;def\";EndpointSuffix=core"),
         U(u"AccountKey=***;EndpointSuffix=core")},
        {"SignatureInQuery", U(u"https://acct.blob.example/c?sv=2020&sig=abc%2Bdef&se=2030"),
         U(u"https://acct.blob.example/c?sv=2020&sig=***&se=2030")},
        {"KeyWordTailIsLeftAlone", U(u"mypassword=abc"), U(u"mypassword=abc")},
        {"KeyAfterOtherNumberStartsAWord", U(u"\u00B2password=abc \u216Btoken=def"),
         U(u"\u00B2password=*** \u216Btoken=***")},
        {"KeyAfterMarkOrConnectorIsATail", U(u"e\u0301password=abc \u203Ftoken=def"),
         U(u"e\u0301password=abc \u203Ftoken=def")},
        {"MongolianVowelSeparatorIsNoBlank", U(u"Authorization:\u180Etok"), U(u"Authorization:***")},
        {"KeyWithBlanksAndSingleQuotes", U(u"client secret = 'x y' rest"), U(u"client secret = *** rest")},
        {"TwoPairsInQuery", U(u"api_key=abc&token=def"), U(u"api_key=***&token=***")},
        {"TwoDuplicateKeyMessages",
         U(u"Violation. The duplicate key value is (a).\nMore. The duplicate key value is (b). End"),
         U(u"Violation. The duplicate key value is (...). End")},
        {"TruncatedValueAcrossLines", U(u"Truncated value: 'a'.\nline\nTruncated value: 'b'. tail"),
         U(u"Truncated value: '...'. tail")},
        {"ConvertedValueKeepsType", U(u"Conversion failed when converting the nvarchar value 'abc' to data type int."),
         U(u"Conversion failed when converting the nvarchar value '...' to data type int.")},
        {"ConvertedValueUnicodeTypeWord", U(u"converting the n\u00E4me value 'x' to int"),
         U(u"converting the n\u00E4me value '...' to int")},
        {"LoneSurrogateDoesNotHideSecret", U(u"password=abc ") + QChar(0xD800),
         U(u"password=*** ") + QChar(QChar::ReplacementCharacter)},
    };
    return cases;
}

class ScrubTable : public ::testing::TestWithParam<ScrubCase> {};

TEST_P(ScrubTable, GivesExpectedTextAndIsStableWhenRepeated) {
    const ScrubCase& c = GetParam();
    const QString once = SecretScrubber::Scrub(c.input);
    EXPECT_EQ(once, c.expected);
    EXPECT_EQ(SecretScrubber::Scrub(once), once);
}

INSTANTIATE_TEST_SUITE_P(Examples, ScrubTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A key-shaped run of `length` characters cycling through `alphabet`, made up
// for the tests.
QString KeyBody(qsizetype length,
                QStringView alphabet = u"Aa0Bb1Cc2Dd3Ee4Ff5Gg6Hh7Ii8Jj9Kk-Ll_MmNnOoPpQqRrSsTtUuVvWwXxYyZz") {
    QString body;
    for (qsizetype i = 0; i < length; ++i)
        body += alphabet[(i * 7) % alphabet.size()];
    return body;
}

// The API keys of the assistant's providers, in the shapes they hand out:
// Anthropic's "sk-ant-api03-" keys (and its admin keys), OpenAI's project,
// service-account and admin keys and its older user keys of "sk-" and 48
// letters and digits. Each is masked wherever it stands; texts that only look
// like the start of one are left alone.
const std::vector<ScrubCase>& KeyCases() {
    static const std::vector<ScrubCase> cases = [] {
        const QString anthropic = U(u"sk-ant-api03-") + KeyBody(93) + U(u"AA");
        const QString anthropicAdmin = U(u"sk-ant-admin01-") + KeyBody(93) + U(u"AA");
        const QString project = U(u"sk-proj-") + KeyBody(156);
        const QString service = U(u"sk-svcacct-") + KeyBody(156);
        const QString admin = U(u"sk-admin-") + KeyBody(156);
        const QString user = U(u"sk-") + KeyBody(48, u"aB3cD4eF5gH6iJ7kL8mN9oP0qRsTuVwXyZ");
        const QString words = U(u"task-list-") + KeyBody(40) + U(u" risk-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
        const QString shortTokens = U(u"sk-1 sk-ant-KEY sk-proj-abc123 sk-ant-api03-SECRET sk-FUZZ-KEY");
        const QString lowerCase = U(u"sk-the-quick-brown-fox-jumps-over-the-lazy-dog");
        const QString upperCase = U(u"SK-PROJ-") + KeyBody(60);
        return std::vector<ScrubCase>{
            {"AnthropicKeyAlone", anthropic, U(u"***")},
            {"AnthropicKeyInAQuestion", U(u"Why is ") + anthropic + U(u" refused?"), U(u"Why is *** refused?")},
            {"AnthropicAdminKeyOnALineOfItsOwn", U(u"keys:\n") + anthropicAdmin + U(u"\nend"), U(u"keys:\n***\nend")},
            {"ProjectKeyQuotedInJson", U(u"{\"x-api-key\":\"") + project + U(u"\"}"), U(u"{\"x-api-key\":\"***\"}")},
            {"ServiceAccountKeyInALogLine", U(u"[assistant] using ") + service + U(u"; retrying"),
             U(u"[assistant] using ***; retrying")},
            {"AdminKeyAfterAnEnvironmentName", U(u"OPENAI_ADMIN_KEY=") + admin, U(u"OPENAI_ADMIN_KEY=***")},
            {"UserKeyAtTheEnd", U(u"key: ") + user, U(u"key: ***")},
            {"TwoKeysAfterABracketAndAHyphen", U(u"(") + user + U(u")-") + anthropic + U(u"."), U(u"(***)-***.")},
            {"PrefixAlone", U(u"Keys start with sk- or sk-ant-."), U(u"Keys start with sk- or sk-ant-.")},
            {"PrefixInsideAWord", words, words},
            {"ShortTokens", shortTokens, shortTokens},
            {"LowerCaseWordsAfterThePrefix", lowerCase, lowerCase},
            {"UpperCasePrefix", upperCase, upperCase},
        };
    }();
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ProviderKeys, ScrubTable, ::testing::ValuesIn(KeyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Secrets of every form with a value of a mebibyte (and long runs around
// them): the engine must finish every match, whatever the length.
struct LongCase {
    const char* name;
    QString before;
    QString value;
    QString after;
    QString expected;
};

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

constexpr qsizetype kLong = 1 << 20;

// kLong units cycling through the characters of `units`.
QString Filler(QStringView units, qsizetype length = kLong) {
    QString text(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        text[i] = units[i % units.size()];
    return text;
}

const std::vector<LongCase>& LongCases() {
    static const std::vector<LongCase> cases{
        {"AuthorizationHeader", U(u"Authorization: Bearer "), Filler(u"abc.DEF-123"), U(u", next"),
         U(u"Authorization: ***, next")},
        {"AuthorizationAfterLongBlanks", U(u"Authorization:"), Filler(u" \t"), U(u"token next"),
         U(u"Authorization:") + Filler(u" \t") + U(u"*** next")},
        {"BearerToken", U(u"sent bearer "), Filler(u"aZ09-._~+/"), U(u"== to"), U(u"sent Bearer *** to")},
        {"WebToken", U(u"eyJ"), Filler(u"aZ0_-"), U(u".eyJzdWIiOi.c2ln end"), U(u"*** end")},
        {"UrlPassword", U(u"https://user:"), Filler(u"p%40ss:x"), U(u"@host.example/path"),
         U(u"https://user:***@host.example/path")},
        {"JsonSecret", U(u"{\"password\": \""), Filler(u"abc def"), U(u"\", \"user\":\"x\"}"),
         U(u"{\"password\":\"***\", \"user\":\"x\"}")},
        {"JsonSecretOfEscapes", U(u"{\"token\":\""), Filler(u"\\\""), U(u"\"}"), U(u"{\"token\":\"***\"}")},
        {"JsonSecretMixed", U(u"{\"value\":\""), Filler(u"a\\nb\\\\"), U(u"\"}"), U(u"{\"value\":\"***\"}")},
        {"KeyValueBare", U(u"Server=db;Password="), Filler(u"p@ss"), U(u";Encrypt=True"),
         U(u"Server=db;Password=***;Encrypt=True")},
        {"KeyValueDoubleQuoted", U(u"AccountKey=\""), Filler(u"abc;def "), U(u"\";EndpointSuffix=core"),
         U(u"AccountKey=***;EndpointSuffix=core")},
        {"KeyValueSingleQuoted", U(u"client secret = '"), Filler(u"x y;"), U(u"' rest"),
         U(u"client secret = *** rest")},
        {"ProviderKey", U(u"key sk-proj-"), Filler(u"aZ09_-"), U(u" end"), U(u"key *** end")},
        {"SecretAfterLongText", Filler(u"Opened dbo.Customers in 12 ms. "), U(u" password=abc"), U(u" end"),
         Filler(u"Opened dbo.Customers in 12 ms. ") + U(u" password=*** end")},
        {"DuplicateKey", U(u"Violation. The duplicate key value is ("), Filler(u"a, (b)"), U(u"). End"),
         U(u"Violation. The duplicate key value is (...). End")},
        {"TruncatedValue", U(u"Truncated value: '"), Filler(u"a'b\n"), U(u"'. tail"),
         U(u"Truncated value: '...'. tail")},
        {"ConvertedValue", U(u"converting the nvarchar value '"), Filler(u"a' to b"), U(u"' to data type int."),
         U(u"converting the nvarchar value '...' to data type int.")},
    };
    return cases;
}

class LongSecrets : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongSecrets, AreScrubbedWhateverTheirLength) {
    const LongCase& c = GetParam();
    const QString scrubbed = SecretScrubber::Scrub(c.before + c.value + c.after);
    EXPECT_TRUE(scrubbed == c.expected) << "got " << scrubbed.size() << " units, beginning "
                                        << scrubbed.left(80).toStdString();
}

INSTANTIATE_TEST_SUITE_P(OfAMebibyte, LongSecrets, ::testing::ValuesIn(LongCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A pattern whose every match needs a backtracking frame per character: the
// JIT runs out of stack on a long subject, and the interpreter finishes.
TEST(ScrubPattern, FinishesWhatTheJitCannot) {
    const ScrubPattern pattern(uR"re("(?<key>pwd)":"(?:[^"\\]|\\.)*")re", uR"re("${key}":"***")re",
                               ScrubPattern::IgnoreCase);
    EXPECT_EQ(pattern.ReplaceAll(U(u"{\"PWD\":\"") + Filler(u"a\\\"") + U(u"\"}")), U(u"{\"PWD\":\"***\"}"));
}

// Where the engine gives up (here on a step limit), nothing from that point
// on leaves unchecked: the matches before it are replaced and the rest is
// withheld.
TEST(ScrubPattern, WithholdsWhatTheEngineCannotCheck) {
    const ScrubPattern pattern(u"secret|(?:a+)+b", u"***", ScrubPattern::NoOptions, 10000);
    const QString text = U(u"secret then ") + QString(40, u'a') + U(u"c secret b");
    EXPECT_EQ(pattern.ReplaceAll(text), U(u"***") + ScrubPattern::Withheld.toString());
    EXPECT_EQ(pattern.ReplaceAll(U(u"no secret here")), U(u"no *** here"));
}

TEST(ScrubPattern, WithholdsTextTheEngineCannotRead) {
    const ScrubPattern pattern(u"secret", u"***", ScrubPattern::NoOptions);
    EXPECT_EQ(pattern.ReplaceAll(U(u"secret ") + QChar(0xDC00)), ScrubPattern::Withheld.toString());
}

TEST(ScrubPattern, ReplacementNamesGroupsAndKeepsEverythingElse) {
    const ScrubPattern pattern(u"(?<key>\\w+)=(?<value>\\w+)", u"${value}$=${key}${missing}${",
                               ScrubPattern::NoOptions);
    EXPECT_EQ(pattern.ReplaceAll(U(u"a=1, bb=22")), U(u"1$=a${, 22$=bb${"));
}

TEST(SecretScrubber, NullAndEmptyGiveEmptyNotNull) {
    EXPECT_FALSE(SecretScrubber::Scrub(QString()).isNull());
    EXPECT_EQ(SecretScrubber::Scrub(QString()), QStringLiteral(""));
    EXPECT_EQ(SecretScrubber::Scrub(QStringLiteral("")), QStringLiteral(""));
}

TEST(SecretScrubber, WithoutSqlValuesLeavesSecretsToScrub) {
    EXPECT_EQ(SecretScrubber::WithoutSqlValues(QStringLiteral("password=x The duplicate key value is (1).")),
              QStringLiteral("password=x The duplicate key value is (...)."));
}

TEST(SecretScrubber, DotStopsAtLineBreakOutsideSqlPatterns) {
    // The escape in a JSON string value may not swallow a line break.
    const QString text = QStringLiteral("{\"pwd\":\"a\\\nb\"}");
    EXPECT_EQ(SecretScrubber::Scrub(text), text);
}

// Random texts made of pattern fragments, blanks, line breaks, arbitrary
// UTF-16 units (lone surrogates included): scrubbing never fails, gives the
// same answer twice and leaves valid UTF-16.
TEST(SecretScrubber, RandomTextsScrubWithoutFailure) {
    const QStringList fragments{"Authorization",
                                ":",
                                "=",
                                " ",
                                "\n",
                                "\t",
                                "Bearer",
                                "Basic",
                                "eyJ",
                                "abcde",
                                "ABCDE",
                                ".",
                                "://",
                                "@",
                                "\"",
                                "\\",
                                "'",
                                "(",
                                ")",
                                ").",
                                "'.",
                                "' to",
                                "&",
                                ";",
                                ",",
                                "password",
                                "pwd",
                                "token",
                                "value",
                                "sig",
                                "code",
                                "account key",
                                "The duplicate key value is (",
                                "Truncated value: '",
                                "converting the int value '",
                                "_",
                                "-",
                                "/",
                                "+",
                                "~"};
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> pieces(0, 40);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(fragments.size()) + 3);
    std::uniform_int_distribution<int> unit(1, 0xFFFF);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int count = pieces(random);
        for (int i = 0; i < count; ++i) {
            const int p = pick(random);
            if (p < fragments.size())
                text += fragments[p];
            else
                text += QChar(static_cast<char16_t>(unit(random)));
        }
        const QString first = SecretScrubber::Scrub(text);
        ASSERT_EQ(SecretScrubber::Scrub(text), first) << round;
        ASSERT_TRUE(first.isValidUtf16()) << round;
        ASSERT_FALSE(first.isNull());
    }
}

}  // namespace
}  // namespace Vantrel::Core::Diagnostics
