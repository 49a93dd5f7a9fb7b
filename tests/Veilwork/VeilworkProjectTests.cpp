// Project files: the text written, the round trip, the reading rules and the
// table of failures with their line, byte column and JSON path.

#include "Veilwork/VeilworkProject.h"
#include "Veilwork/VeilworkProjectJson.h"
#include "tests/Veilwork/PlanPieces.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace Vantrel::Veilwork {
namespace {

using Sql::SqlSignIn;
using Sql::SqlTarget;

// A name for the messages only: the tests that use it pass the content as bytes, and the path
// comes back at the start of the failure's message.
const QString File = QStringLiteral("/work/p.veilwork.json");

// The plain target the tests start from. It has no user name, so a test that switches it to a SQL
// login must add one, unless the refusal is what it wants to see.
SqlTarget Windows() {
    SqlTarget target;
    target.Server = QStringLiteral("db.example.test");
    target.Database = QStringLiteral("Shop");
    target.SignIn = SqlSignIn::Windows;
    return target;
}

using Testing::Choice;

// Builds options from table names and their choices. A name with nullopt is a ticked table for
// which nothing has been chosen.
ScrambleOptions Ticked(std::initializer_list<std::pair<const QString, std::optional<TableScramble>>> tables) {
    ScrambleOptions options;
    options.Tables = NameMap<std::optional<TableScramble>>(tables);
    return options;
}

// Returns a copy of the failure so that a test can look at its parts, or nothing if the text was
// read. An exception of another type is not caught and fails the test.
std::optional<VeilworkProjectException> Failure(const QByteArray& text) {
    try {
        VeilworkProject::ParseBytes(text, File);
    } catch (const VeilworkProjectException& e) {
        return e;
    }
    return std::nullopt;
}

const char* const TargetMember = R"("target": {"server": "s", "database": "d"})";

// Puts the given members after a valid target, so that a test is about those members alone. The
// argument is the inside of an object, without its braces.
QByteArray WithTarget(const char* rest) { return QByteArray("{") + TargetMember + ", " + rest + "}"; }

TEST(ProjectFile, WithSuffix) {
    EXPECT_EQ(VeilworkProject::WithSuffix(QStringLiteral("scramble")), QStringLiteral("scramble.veilwork.json"));
    // A .json ending is replaced and not added to, in any letter case. A name that already has the
    // full suffix is left exactly as typed, capitals included.
    EXPECT_EQ(VeilworkProject::WithSuffix(QStringLiteral("scramble.json")), QStringLiteral("scramble.veilwork.json"));
    EXPECT_EQ(VeilworkProject::WithSuffix(QStringLiteral("scramble.JSON")), QStringLiteral("scramble.veilwork.json"));
    EXPECT_EQ(VeilworkProject::WithSuffix(QStringLiteral("x.VEILWORK.JSON")), QStringLiteral("x.VEILWORK.JSON"));
    EXPECT_EQ(VeilworkProject::WithSuffix(QStringLiteral("a.json")), QStringLiteral("a.veilwork.json"));
}

TEST(ProjectFile, DefaultsAreLeftOut) {
    // The tables member is written even when empty, while seed, locale, batchSize and fireTriggers
    // appear only when they differ from the defaults. The text ends with a line break.
    EXPECT_EQ(VeilworkProject::ToJson(Windows(), ScrambleOptions{}),
              QStringLiteral("{\n"
                             "  \"target\": {\n"
                             "    \"server\": \"db.example.test\",\n"
                             "    \"database\": \"Shop\",\n"
                             "    \"signIn\": \"windows\"\n"
                             "  },\n"
                             "  \"tables\": {}\n"
                             "}\n"));
}

TEST(ProjectFile, EveryMemberInItsOrderWithTablesAndColumnsSortedIgnoringCase) {
    SqlTarget target = Windows();
    target.SignIn = SqlSignIn::SqlLogin;
    target.UserName = QStringLiteral("tester");
    target.TrustServerCertificate = true;
    ColumnScramble shift = Choice(ScrambleRule::DateShift);
    shift.Days = 30;
    ColumnScramble fake = Choice(ScrambleRule::Fake);
    fake.Generator = QStringLiteral("email");
    ColumnScramble fixed = Choice(ScrambleRule::Fixed);
    // Mixes characters that JSON must escape, the quotes and the line break, with ones that may
    // stay: é, angle brackets and the ampersand are written as they are.
    fixed.Value = QStringLiteral("<\"caf\u00e9\"\n&>");
    // Tables and columns are given out of order on purpose: dbo.b before DBO.A, and born before
    // Alias. The text expected below has both sorted.
    ScrambleOptions options =
        Ticked({{QStringLiteral("dbo.b"), TableScramble{NameMap<ColumnScramble>{{QStringLiteral("born"), shift},
                                                                                {QStringLiteral("Alias"), fixed},
                                                                                {QStringLiteral("email"), fake}}}},
                {QStringLiteral("DBO.A"), std::nullopt}});
    options.Seed = 42;
    options.Locale = QStringLiteral("de");
    options.BatchSize = 100;
    options.FireTriggers = true;
    // Within a column the rule comes first, followed by the setting that was made for it. The
    // table without choices becomes an empty object, which keeps it ticked when the file is read.
    EXPECT_EQ(VeilworkProject::ToJson(target, options),
              QStringLiteral("{\n"
                             "  \"target\": {\n"
                             "    \"server\": \"db.example.test\",\n"
                             "    \"database\": \"Shop\",\n"
                             "    \"signIn\": \"sql\",\n"
                             "    \"user\": \"tester\",\n"
                             "    \"trustServerCertificate\": true\n"
                             "  },\n"
                             "  \"seed\": 42,\n"
                             "  \"locale\": \"de\",\n"
                             "  \"batchSize\": 100,\n"
                             "  \"fireTriggers\": true,\n"
                             "  \"tables\": {\n"
                             "    \"DBO.A\": {},\n"
                             "    \"dbo.b\": {\n"
                             "      \"columns\": {\n"
                             "        \"Alias\": {\n"
                             "          \"rule\": \"fixed\",\n"
                             "          \"value\": \"<\\\"caf\u00e9\\\"\\n&>\"\n"
                             "        },\n"
                             "        \"born\": {\n"
                             "          \"rule\": \"dateShift\",\n"
                             "          \"days\": 30\n"
                             "        },\n"
                             "        \"email\": {\n"
                             "          \"rule\": \"fake\",\n"
                             "          \"generator\": \"email\"\n"
                             "        }\n"
                             "      }\n"
                             "    }\n"
                             "  }\n"
                             "}\n"));
    // The seed and locale alone; the user only for a SQL login; "EN" is not the default.
    ScrambleOptions some;
    some.Seed = 42;
    some.Locale = QStringLiteral("EN");
    SqlTarget entra = Windows();
    entra.SignIn = SqlSignIn::Entra;
    entra.UserName = QStringLiteral("ignored");
    const QString text = VeilworkProject::ToJson(entra, some);
    EXPECT_TRUE(text.contains(QStringLiteral("\"seed\": 42,\n  \"locale\": \"EN\",\n  \"tables\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"signIn\": \"entra\"\n")));
    // Searches the whole text, so none of the other values in this target may contain the word
    // user.
    EXPECT_FALSE(text.contains(QStringLiteral("user")));
}

TEST(ProjectFile, RoundTripsThroughAFile) {
    QTemporaryDir dir;
    SqlTarget target = Windows();
    target.SignIn = SqlSignIn::SqlLogin;
    target.UserName = QStringLiteral("tester");
    ColumnScramble mask = Choice(ScrambleRule::Mask);
    mask.Keep = 2;
    ColumnScramble noise = Choice(ScrambleRule::Noise);
    noise.Percent = 15;
    ColumnScramble blank = Choice(ScrambleRule::Fixed);
    // The reader trims names and rules, but a fixed value is data. Its blanks at both ends have to
    // come back unchanged.
    blank.Value = QStringLiteral("  kept as written  ");
    // In the order the file holds them (sorted by name), so that the
    // options read back list them as given.
    ScrambleOptions options = Ticked(
        {{QStringLiteral("dbo.People"), TableScramble{}},
         {QStringLiteral("sales.Order]s"),
          TableScramble{NameMap<ColumnScramble>{
              {QStringLiteral("Note"), blank}, {QStringLiteral("Phone"), mask}, {QStringLiteral("Total"), noise}}}}});
    options.Seed = -7;
    options.Locale = QStringLiteral("en_GB");
    // Save returns the absolute path it wrote to, which is then used for loading and compared with
    // the path kept in the project.
    const QString written =
        VeilworkProject::Save(dir.filePath(QStringLiteral("shop.veilwork.json")), target, options, {});
    EXPECT_EQ(written, QDir(dir.path()).absoluteFilePath(QStringLiteral("shop.veilwork.json")));
    const VeilworkProject loaded = VeilworkProject::Load(written, {});
    EXPECT_EQ(loaded.Path, written);
    EXPECT_EQ(loaded.Target, target);
    // The options are compared twice, by their own text and by the JSON they produce, so a member
    // missing from one of these forms can still be noticed in the other.
    EXPECT_EQ(loaded.Options.ToString(), options.ToString());
    EXPECT_EQ(VeilworkProject::ToJson(loaded.Target, loaded.Options), VeilworkProject::ToJson(target, options));
    // Only the file itself is left in the folder, readable by the user
    // alone, and it holds the project's text exactly.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("shop.veilwork.json")});
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(written).constData(), &info), 0);
    // The mask keeps the permission bits and the set-user, set-group and sticky bits, and drops
    // the file type. What is left must be read and write for the owner and nothing else.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), VeilworkProject::ToJson(target, options).toUtf8());
}

TEST(ProjectFile, CommentsTrailingCommasAndNamesInAnyCase) {
    const QByteArray text =
        "// choices for the shop\n"
        "{\n"
        "  /* where */ \"Target\": {\"SERVER\": \" s \", \"database\": \"d\", \"signin\": \" SQL \","
        " \"User\": \" me \",},\n"
        "  \"Tables\": {\"dbo.T\": {\"COLUMNS\": {\"Born\": {\"Rule\": \" Date-Shift \", \"days\": "
        "30,}, \"Died\": {\"rule\": \"DATESHIFT\"},},},},\n"
        "  \"extra\": [1, {\"nested\": [true, null]},],\n"
        "}\n";
    const VeilworkProject project = VeilworkProject::ParseBytes(text, File);
    // Blanks round the server, user, sign-in and rule are trimmed. For the rule, case and hyphen
    // do not count either, so Date-Shift and DATESHIFT are both the dateShift rule.
    EXPECT_EQ(project.Target.Server, QStringLiteral("s"));
    EXPECT_EQ(project.Target.SignIn, SqlSignIn::SqlLogin);
    EXPECT_EQ(project.Target.UserName, QStringLiteral("me"));
    const auto* table = project.Options.Tables.Find(u"dbo.t");
    // Find gives a pointer to an optional: the first check is that the table is listed, the second
    // that it has choices. Both are needed before the columns can be reached.
    ASSERT_TRUE(table && *table);
    EXPECT_EQ((*table)->Columns.Find(u"born")->Rule, ScrambleRule::DateShift);
    EXPECT_EQ((*table)->Columns.Find(u"born")->Days, 30);
    EXPECT_EQ((*table)->Columns.Find(u"Died")->Rule, ScrambleRule::DateShift);
    // Members that are not given take their defaults, and the unknown member extra is read past,
    // nested values included.
    EXPECT_EQ(project.Options.BatchSize, 5000);
    EXPECT_EQ(project.Options.Locale, QStringLiteral("en"));
    // A byte-order mark is skipped.
    EXPECT_EQ(VeilworkProject::ParseBytes("\xEF\xBB\xBF" + WithTarget("\"seed\": 1"), File).Options.Seed, 1);
}

TEST(ProjectFile, TablesAndColumnsFromTheLaterEntryIgnoringCase) {
    const VeilworkProject project = VeilworkProject::ParseBytes(
        WithTarget(R"("tables": {"dbo.T": {"columns": {"A": {"rule": "mask"}, " a ": {"rule": "null"}, "B": null}},
                                 " DBO.t ": {"columns": {"X": {"rule": "keep"}}}, "  ": {}, "dbo.U": null})"),
        File);
    // Four entries leave two tables: DBO.t replaces dbo.T, and the name made of blanks is dropped.
    EXPECT_EQ(project.Options.Tables.size(), 2u);
    const auto* t = project.Options.Tables.Find(u"dbo.T");
    ASSERT_TRUE(t && *t);
    // The later entry replaces the earlier one as a whole. Its columns are not merged, so A is
    // gone and X is the one column left.
    EXPECT_EQ((*t)->Columns.size(), 1u);
    EXPECT_TRUE((*t)->Columns.Find(u"X"));
    // The name is taken from the later entry, trimmed, and it stands first in the list, ahead of
    // dbo.U.
    EXPECT_EQ(project.Options.Tables.Entries().begin()->first, QStringLiteral("DBO.t"));
    const auto* u = project.Options.Tables.Find(u"dbo.U");
    // A null in the file still gives a table with choices, an empty set of them, and not an unset
    // optional.
    ASSERT_TRUE(u && *u);
    EXPECT_TRUE((*u)->Columns.empty());

    const VeilworkProject columns = VeilworkProject::ParseBytes(
        WithTarget(R"("tables": {"dbo.T": {"columns": {"A": {"rule": "mask"}, " a ": {"rule": "null"}}}})"), File);
    // The same rule one level down: " a " is trimmed, matches A whatever the case, and its null
    // rule takes the place of mask.
    const auto* c = (*columns.Options.Tables.Find(u"dbo.T"))->Columns.Find(u"A");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Rule, ScrambleRule::Null);
}

TEST(ProjectFile, LocaleAndBatchSizeRules) {
    EXPECT_EQ(VeilworkProject::ParseBytes(WithTarget("\"locale\": \"   \""), File).Options.Locale,
              QStringLiteral("en"));
    EXPECT_EQ(VeilworkProject::ParseBytes(WithTarget("\"locale\": \" de \""), File).Options.Locale,
              QStringLiteral("de"));
    // One is the smallest batch accepted. Zero is among the failures tested below.
    EXPECT_EQ(VeilworkProject::ParseBytes(WithTarget("\"batchSize\": 1"), File).Options.BatchSize, 1);
}

struct ContentCase {
    const char* text;
    const char* reason;
};

// These texts are valid JSON whose choices make no sense together. They are refused for their
// meaning, so there is no line or column to point at, and the message is the path followed by the
// reason.
TEST(ProjectFile, ContentFailuresGiveTheirReasonWithoutAPlace) {
    // A file that holds just null is treated like one without a target. In the rule's message the
    // table name is trimmed, but the column name keeps its blanks as written in the file.
    const std::vector<ContentCase> cases{
        {"{}", "give the \"target\": the database to scramble, with its \"server\" and \"database\"."},
        {"null", "give the \"target\": the database to scramble, with its \"server\" and \"database\"."},
        {R"({"target": null})", "give the \"target\": the database to scramble, with its \"server\" and \"database\"."},
        {R"({"target": {"server": " ", "database": "d"}})", "the target needs a \"server\" and a \"database\"."},
        {R"({"target": {"server": "s"}})", "the target needs a \"server\" and a \"database\"."},
        {R"({"target": {"server": "s", "database": "d", "signIn": "token"}})",
         "signIn for the target must be entra, windows or sql."},
        {R"({"target": {"server": "s", "database": "d", "signIn": "SQL"}})",
         "the target signs in with sql, so it needs a \"user\". The password is never kept in a project file."},
        {R"({"target": {"server": "s", "database": "d", "signIn": "sql", "user": "  "}})",
         "the target signs in with sql, so it needs a \"user\". The password is never kept in a project file."},
        {R"({"target": {"server": "s", "database": "d"}, "locale": "xx"})",
         "there is no language called xx. Use one such as en, en_GB, de or fr."},
        {R"({"target": {"server": "s", "database": "d"}, "batchSize": 0})",
         "the batchSize, the rows changed at a time, must be 1 or more."},
        {R"({"target": {"server": "s", "database": "d"}, "tables": {" dbo.T ": {"columns": {" Email ": {}}}}})",
         "the rule for dbo.T. Email  must be keep, fake, shuffle, mask, null, fixed, noise or dateShift."},
        {R"({"target": {"server": "s", "database": "d"}, "tables": {"dbo.T": {"columns": {"E": {"rule": "blur"}}}}})",
         "the rule for dbo.T.E must be keep, fake, shuffle, mask, null, fixed, noise or dateShift."},
    };
    for (const ContentCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto failure = Failure(c.text);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->Reason().toStdString(), c.reason);
        EXPECT_FALSE(failure->Line());
        EXPECT_FALSE(failure->Column());
        EXPECT_EQ(failure->Message(), File + QStringLiteral(": ") + QString::fromUtf8(c.reason));
    }
}

// A text that can not be read, with the place expected in the failure. Lines and columns count
// from 1, and columns count bytes.
struct JsonCase {
    QByteArray text;
    int line;
    int column;
    // A borrowed pointer: text that is not a literal has to live as long as the case does.
    const char* reason;
};

TEST(ProjectFile, JsonFailuresGiveLineByteColumnAndPath) {
    // The quoted start of a file ends with its first line or after 40 characters, whichever comes
    // first. In {"seed": "42"} nine bytes precede the value, so it is reported at column 10. An
    // unclosed string is reported at its opening quote, and a file that breaks off one byte past
    // its end.
    std::vector<JsonCase> cases{
        {"", 1, 1, "the file is empty. A project file is JSON that starts with {."},
        {" \n\t ", 1, 1, "the file is empty. A project file is JSON that starts with {."},
        {"\xEF\xBB\xBF \r\n", 1, 1, "the file is empty. A project file is JSON that starts with {."},
        {"hello", 1, 1, "a project file is JSON that starts with {, but this one starts with \"hello\"."},
        {"[1, 2]\nmore", 1, 1, "a project file is JSON that starts with {, but this one starts with \"[1, 2]\"."},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><project><target/></project>", 1, 1,
         "a project file is JSON that starts with {, but this one starts with \"<?xml version=\"1.0\" "
         "encoding=\"utf-8\"?><p\"."},
        // Wrong types, at the value, named by their path as written.
        {R"({"seed": "42"})", 1, 10, "not valid project JSON at $.seed."},
        {"{\n  \"Seed\": 1.5\n}", 2, 11, "not valid project JSON at $.Seed."},
        {R"({"seed": 2147483648})", 1, 10, "not valid project JSON at $.seed."},
        {R"({"batchSize": 1e3})", 1, 15, "not valid project JSON at $.batchSize."},
        {R"({"fireTriggers": "yes"})", 1, 18, "not valid project JSON at $.fireTriggers."},
        {R"({"target": "db"})", 1, 12, "not valid project JSON at $.target."},
        {R"({"target": {"trustServerCertificate": 1}})", 1, 39,
         "not valid project JSON at $.target.trustServerCertificate."},
        {R"({"tables": []})", 1, 12, "not valid project JSON at $.tables."},
        {R"({"tables": {"dbo.People": {"columns": {"Email": {"rule": "fake", "keep": "4"}}}}})", 1, 74,
         "not valid project JSON at $.tables['dbo.People'].columns.Email.keep."},
        {R"({"tables": {"it's": {"columns": {"a b": {"rule": 1}}}}})", 1, 50,
         "not valid project JSON at $.tables['it\\'s'].columns['a b'].rule."},
        // Syntax: the place of the offending byte, the path of the member being read.
        {"{\"seed\": 1 \"locale\": \"de\"}", 1, 12, "not valid project JSON at $.seed."},
        {"{\"seed\": 1,, }", 1, 12, "not valid project JSON at $.seed."},
        {"{} x", 1, 4, "not valid project JSON at $."},
        {"{\"seed\": tru}", 1, 10, "not valid project JSON at $.seed."},
        {"{\"locale\": \"de}", 1, 12, "not valid project JSON at $.locale."},
        {"{\n/* open", 2, 1, "not valid project JSON at $."},
        {"{ seed: 1 }", 1, 3, "not valid project JSON at $."},
        {"{\"extra\": [1, {\"a\": nul}]}", 1, 21, "not valid project JSON at $.extra[1].a."},
        {"{\"locale\": \"a\tb\"}", 1, 14, "not valid project JSON at $.locale."},
        {"{\"locale\": \"\\x\"}", 1, 13, "not valid project JSON at $.locale."},
        {"{\"locale\": \"\\ud800\"}", 1, 13, "not valid project JSON at $.locale."},
        // Columns count bytes of UTF-8: "é" takes two.
        {"{\"locale\": \"\xC3\xA9\", \"seed\": x}", 1, 26, "not valid project JSON at $.seed."},
        {"{\"locale\": \"\xC3\x28\"}", 1, 13, "not valid project JSON at $.locale."},
        {"{\"locale\": \"\xE0\x80\xAF\"}", 1, 13, "not valid project JSON at $.locale."},
        {"{\"seed\": 1", 1, 11, "not valid project JSON at $.seed."},
        {"{\"seed\": -}", 1, 10, "not valid project JSON at $.seed."},
        {"{\"seed\": 01}", 1, 11, "not valid project JSON at $.seed."},
    };
    // Nesting deeper than 64 levels fails at the opening bracket too many.
    QString deep = QStringLiteral("not valid project JSON at $.extra");
    // The outer object is the first level, so 63 arrays may be open inside it. The path names each
    // of them by its first element, which gives 63 times [0].
    for (int i = 0; i < 63; ++i)
        deep += QStringLiteral("[0]");
    // Has to be a named string, since the case added next keeps a pointer into it until the loop
    // is done.
    const std::string deepReason = (deep + QLatin1Char('.')).toStdString();
    // Ten bytes come before the first bracket, so the 64th, which would open level 65, is at
    // column 74.
    cases.push_back(
        {QByteArray("{\"extra\": ") + QByteArray(70, '[') + QByteArray(70, ']') + "}", 1, 74, deepReason.c_str()});
    for (const JsonCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto failure = Failure(c.text);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->Reason().toStdString(), c.reason);
        EXPECT_EQ(failure->Line(), c.line);
        EXPECT_EQ(failure->Column(), c.column);
        EXPECT_EQ(failure->Message(), File + QStringLiteral(" line %1, column %2: ").arg(c.line).arg(c.column) +
                                          QString::fromUtf8(c.reason));
        // An empty file is recognised before any JSON is read, so there is no parser failure to
        // pass on as the inner one. The comparison goes through std::string to compare the text
        // and not the pointers.
        if (c.reason == std::string("the file is empty. A project file is JSON that starts with {."))
            EXPECT_FALSE(failure->Inner());
        else
            EXPECT_TRUE(failure->Inner());
    }
}

TEST(ProjectFile, MissingFileAndUnreadableChoices) {
    QTemporaryDir dir;
    // The folder exists and the file does not, so the failure is about the file itself. It has a
    // type of its own, apart from that of a project that can not be read.
    const QString missing = dir.filePath(QStringLiteral("none.veilwork.json"));
    try {
        VeilworkProject::Load(missing, {});
        FAIL() << "loaded";
    } catch (const VeilworkProjectNotFoundException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Project file not found: ") + missing);
    }
    // A SQL-login target without a user is refused before anything is written.
    SqlTarget target = Windows();
    target.SignIn = SqlSignIn::SqlLogin;
    try {
        VeilworkProject::Save(missing, target, ScrambleOptions{}, {});
        FAIL() << "saved";
    } catch (const VeilworkProjectException& e) {
        EXPECT_EQ(e.Reason(), QStringLiteral("the target signs in with sql, so it needs a \"user\". The password is "
                                             "never kept in a project file."));
    }
    // The same path was given to Save, so a file here would mean that writing had begun before the
    // target was checked.
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(ProjectFile, AFailedSaveLeavesTheEarlierFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shop.veilwork.json"));
    // Puts a good project in place first. Its bytes are the measure for what the two failed saves
    // below may leave behind.
    VeilworkProject::Save(path, Windows(), ScrambleOptions{}, {});
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray earlier = before.readAll();
    before.close();

    ScrambleOptions changed;
    changed.Seed = 9;
    std::stop_source stop;
    // The stop is requested before Save is called, so the save has to notice it and end with the
    // cancel exception instead of replacing the file.
    stop.request_stop();
    EXPECT_THROW(VeilworkProject::Save(path, Windows(), changed, stop.get_token()), OperationCanceledException);
    ScrambleOptions badLocale;
    badLocale.Locale = QStringLiteral("xx");
    // A second way to fail: the locale is refused, although it was set on options that are
    // otherwise plain defaults.
    EXPECT_THROW(VeilworkProject::Save(path, Windows(), badLocale, {}), VeilworkProjectException);

    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), earlier);
    // Lists hidden files too, so a temporary file left over from a save that was given up would be
    // found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("shop.veilwork.json")});
}

TEST(ProjectFile, LoadRefusesAFileLargerThanAnyProject) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.veilwork.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Sets the length without writing any content, at one byte over the limit, the smallest size
    // that must be refused.
    ASSERT_TRUE(file.resize(VeilworkProjectJsonContext::MaxBytes + 1));
    file.close();
    try {
        VeilworkProject::Load(path, {});
        FAIL() << "loaded";
    } catch (const VeilworkProjectException& e) {
        // A line number would mean that the content had been parsed. The size alone has to be the
        // reason.
        EXPECT_FALSE(e.Line());
        EXPECT_TRUE(e.Reason().startsWith(QStringLiteral("the file is larger than 16 MB")));
    }
}

TEST(ProjectFile, ReadsAndWritesHalfAMillionTablesInOnePass) {
    // Entries are looked up by name as they are read: one pass over a file
    // near the size limit, however many members it holds.
    constexpr int Tables = 500000;
    QByteArray text = WithTarget("\"tables\": {");
    // Takes off the brace that closes the project, so the entries can be added to the open tables
    // object. The two braces appended after the loop close both.
    text.chop(1);
    // The longest entry, such as ,"t499999":null, takes 15 bytes, so 16 for each table is enough
    // and the text does not have to grow on the way.
    text.reserve(Tables * 16);
    for (int i = 0; i < Tables; ++i)
        text += (i ? ",\"t" : "\"t") + QByteArray::number(i) + "\":null";
    text += "}}";
    // Makes sure the test stays about speed and count: past the limit the text could be refused
    // for its size. At about 7.5 million bytes there is room left.
    ASSERT_LT(text.size(), VeilworkProjectJsonContext::MaxBytes);
    const VeilworkProject project = VeilworkProject::ParseBytes(text, File);
    EXPECT_EQ(project.Options.Tables.size(), size_t(Tables));
    // And written again the same way.
    const QString written = VeilworkProject::ToJson(project.Target, project.Options);
    // Written out, each table takes its own indented line of up to 19 bytes, so this second text
    // is longer than the first. Reading it back must give the same number of tables.
    EXPECT_EQ(VeilworkProject::Parse(written, File).Options.Tables.size(), size_t(Tables));
}

}  // namespace
}  // namespace Vantrel::Veilwork
