// "veilwork-desktop.json" byte for byte, its reading rules and damaged
// files, and the store's list operations.

#include "Desktop/Settings/StoreFile.h"
#include "Veilwork/VeilworkProject.h"
#include "app/Services/ScrambleListFile.h"
#include "app/Services/ScrambleStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace Vantrel::App::Services {
namespace {

using namespace Qt::Literals::StringLiterals;
using Veilwork::ColumnScramble;
using Veilwork::NameMap;
using Veilwork::ScrambleOptions;
using Veilwork::ScrambleRule;
using Veilwork::TableScramble;

using Sql::SqlSignIn;
using Sql::SqlTarget;

// Windows sign-in and no user name unless a test asks for them. TrustServerCertificate is not set
// here and keeps its own default, which the expected bytes below show as false.
SqlTarget Target(const QString& server, const QString& database, SqlSignIn signIn = SqlSignIn::Windows,
                 std::optional<QString> user = std::nullopt) {
    return SqlTarget{.Server = server, .Database = database, .SignIn = signIn, .UserName = std::move(user)};
}

// Options are left as the type sets them up, so two entries made this way differ only in server
// and database.
SavedScramble Saved(const QString& server, const QString& database) {
    return SavedScramble{.Target = Target(server, database)};
}

// Googletest builds a new fixture object for each test, so each gets its own temporary folder,
// removed when the fixture is destroyed. No store is made here, because a store reads the file in
// its constructor: a test has to Put its text first and construct the store after that.
class ListFolder : public ::testing::Test {
protected:
    QString Path() const { return dir_.filePath(QStringLiteral("veilwork-desktop.json")); }

    // Truncate lets one test call this repeatedly with shorter texts. The file is closed when the
    // local QFile goes out of scope, so the bytes are on disk before the caller opens a store. A
    // failed ASSERT returns from this helper only; the failure is recorded, but the test body goes
    // on.
    void Put(const QByteArray& bytes) const {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // A file that cannot be opened gives empty bytes, the same as an empty file, so a check that a
    // file is absent needs QFile::exists instead.
    QByteArray Contents(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray Contents() const { return Contents(Path()); }
    // Makes every later write fail, even for root: the list file's place is
    // taken by a folder that is not empty, which no file can be renamed over.
    void BlockWrites() const {
        // The result is ignored because there may be no file yet. The old bytes are gone after
        // this, so a test that blocks writes can compare only the store's list in memory, not the
        // earlier file.
        QFile::remove(Path());
        ASSERT_TRUE(QDir().mkpath(Path() + QStringLiteral("/inside")));
    }
    // Removes the folder at the list's path along with what it holds, which frees the name for a
    // later write. The file itself does not come back until the store writes again.
    void UnblockWrites() const { ASSERT_TRUE(QDir(Path()).removeRecursively()); }

    QTemporaryDir dir_;
};

// ---- The file's bytes

TEST(ScrambleListFile, WritesAnEmptyListWithTheDefaults) {
    // Both sections are written even when there is nothing to list, and there is no newline after
    // the last brace. The text is compared whole, so a change of indent, member order or line
    // ending fails here.
    EXPECT_EQ(ScrambleListFile::Write({}, ScrambleDefaults{}), QByteArray("{\n"
                                                                          "  \"scrambles\": [],\n"
                                                                          "  \"scramble\": {\n"
                                                                          "    \"backUp\": false,\n"
                                                                          "    \"readAfter\": true\n"
                                                                          "  }\n"
                                                                          "}"));
}

TEST(ScrambleListFile, WritesEveryMemberThatHasAValue) {
    // The two columns set different optional members, Generator on one and Keep on the other, and
    // the second table has no value at all. This shows how the writer treats each kind of absence.
    ScrambleOptions options;
    options.Tables = NameMap<std::optional<TableScramble>>({
        {QStringLiteral("dbo.Person"),
         TableScramble{.Columns = NameMap<ColumnScramble>({
                           {QStringLiteral("Email"),
                            ColumnScramble{.Rule = ScrambleRule::Fake, .Generator = QStringLiteral("email")}},
                           {QStringLiteral("Phone"), ColumnScramble{.Rule = ScrambleRule::Mask, .Keep = 6}},
                       })}},
        {QStringLiteral("sales.Empty"), std::nullopt},
    });
    // These values show up in the expected text as they are, including the negative seed, which
    // must keep its sign.
    options.Seed = -42;
    options.Locale = QStringLiteral("de");
    options.BatchSize = 100;
    options.FireTriggers = true;
    const SavedScramble saved{
        .Target =
            Target(QStringLiteral("db<1>"), QStringLiteral("Kund\u00e9n"), SqlSignIn::SqlLogin, QStringLiteral("sa")),
        .Options = options,
    };
    EXPECT_EQ(ScrambleListFile::Write({saved}, ScrambleDefaults{.BackUp = true, .ReadAfter = false}),
              QByteArray("{\n"
                         "  \"scrambles\": [\n"
                         "    {\n"
                         "      \"target\": {\n"
                         "        \"server\": \"db\\u003C1\\u003E\",\n"
                         "        \"database\": \"Kund\\u00E9n\",\n"
                         "        \"signIn\": \"SqlLogin\",\n"
                         "        \"trustServerCertificate\": false,\n"
                         "        \"userName\": \"sa\"\n"
                         "      },\n"
                         "      \"options\": {\n"
                         "        \"tables\": {\n"
                         "          \"dbo.Person\": {\n"
                         "            \"columns\": {\n"
                         "              \"Email\": {\n"
                         "                \"rule\": \"Fake\",\n"
                         "                \"generator\": \"email\"\n"
                         "              },\n"
                         "              \"Phone\": {\n"
                         "                \"rule\": \"Mask\",\n"
                         "                \"keep\": 6\n"
                         "              }\n"
                         "            }\n"
                         "          },\n"
                         "          \"sales.Empty\": null\n"
                         "        },\n"
                         "        \"seed\": -42,\n"
                         "        \"locale\": \"de\",\n"
                         "        \"batchSize\": 100,\n"
                         "        \"fireTriggers\": true\n"
                         "      }\n"
                         "    }\n"
                         "  ],\n"
                         "  \"scramble\": {\n"
                         "    \"backUp\": true,\n"
                         "    \"readAfter\": false\n"
                         "  }\n"
                         "}"));
}

// A rule value that has no name is written as a bare number rather than refused or replaced, and
// the reader takes it back unchanged. A value of 12 therefore survives a read and a write, whereas
// an unknown name in quotes is refused.
TEST(ScrambleListFile, WritesAnUnnamedEnumerationAsItsNumberAndReadsItBack) {
    ScrambleOptions options;
    options.Tables = NameMap<std::optional<TableScramble>>(
        {{QStringLiteral("t"),
          TableScramble{.Columns = NameMap<ColumnScramble>({
                            {QStringLiteral("c"), ColumnScramble{.Rule = static_cast<ScrambleRule>(12)}},
                        })}}});
    const QByteArray bytes =
        ScrambleListFile::Write({SavedScramble{.Target = Target(u"s"_s, u"d"_s), .Options = options}}, {});
    EXPECT_TRUE(bytes.contains("\"rule\": 12")) << bytes.constData();
    const auto read = ScrambleListFile::Read(bytes);
    ASSERT_TRUE(read.Scrambles && read.Scrambles->size() == 1);
    // Find gives a pointer and a table is itself optional, hence the arrow and then value(), which
    // throws if the table is null.
    const auto& column = *read.Scrambles->at(0)->Options->Tables.Find(u"t")->value().Columns.Find(u"c");
    EXPECT_EQ(static_cast<int>(column.Rule), 12);
}

// Texts that are not a list of scrambles: bad syntax, the wrong JSON type for
// a member, numbers that are not whole or out of range.
TEST(ScrambleListFile, RefusesWhatIsNotAList) {
    // Whole numbers are judged by how they are written, not only by value: 1e3 and 4.0 are refused
    // although both are whole. The seeds sit just outside 32 bits, one above 2147483647 and one
    // below -2147483648, and the third is 2 to the power 64, too large even for an unsigned 64-bit
    // integer, so a parser that wraps or falls back to a double would be caught.
    const char* const cases[] = {
        "",
        "{",
        "[]",
        "{\"scrambles\": [], }",
        "// comment\n{}",
        "{\"scrambles\": {}}",
        "{\"scrambles\": [1]}",
        "{\"scrambles\": [{\"target\": \"s\"}]}",
        "{\"scrambles\": [{\"target\": {\"server\": 1}}]}",
        "{\"scrambles\": [{\"target\": {\"trustServerCertificate\": \"true\"}}]}",
        "{\"scrambles\": [{\"target\": {\"signIn\": \"Kerberos\"}}]}",
        "{\"scrambles\": [{\"target\": {\"signIn\": 1.5}}]}",
        "{\"scrambles\": [{\"options\": {\"batchSize\": \"5000\"}}]}",
        "{\"scrambles\": [{\"options\": {\"batchSize\": 5000.5}}]}",
        "{\"scrambles\": [{\"options\": {\"batchSize\": 1e3}}]}",
        "{\"scrambles\": [{\"options\": {\"seed\": 2147483648}}]}",
        "{\"scrambles\": [{\"options\": {\"seed\": -2147483649}}]}",
        "{\"scrambles\": [{\"options\": {\"seed\": 18446744073709551616}}]}",
        "{\"scrambles\": [{\"options\": {\"tables\": []}}]}",
        "{\"scrambles\": [{\"options\": {\"tables\": {\"t\": 1}}}]}",
        "{\"scrambles\": [{\"options\": {\"tables\": {\"t\": {\"columns\": {\"c\": {\"keep\": 4.0}}}}}}]}",
        "{\"scrambles\": [{\"options\": {\"tables\": {\"t\": {\"columns\": {\"c\": {\"rule\": \"Scrub\"}}}}}}]}",
        "{\"scramble\": {\"backUp\": 1}}",
    };
    // A view made from a plain char pointer ends at the first zero byte, so texts with zero bytes
    // inside cannot go in this table; they have a test of their own with explicit lengths. The
    // text is streamed so that a failure names its case.
    for (const char* text : cases) {
        EXPECT_THROW(ScrambleListFile::Read(QByteArrayView(text)), ScrambleListFormatException) << text;
    }
}

TEST(ScrambleListFile, RefusesDeepNestingAndOverlongFilesBeforeBuildingThem) {
    // The brackets balance and the member name is unknown to the format, so this is valid JSON,
    // refused for its depth alone: 100 arrays inside one object make 101 levels.
    const QByteArray deep = "{\"x\": " + QByteArray(100, '[') + QByteArray(100, ']') + "}";
    EXPECT_THROW(ScrambleListFile::Read(deep), ScrambleListFormatException);
    // The text around the filler adds 9 bytes, 7 before and 2 after, so the whole is MaxSize + 9
    // bytes long. It is well formed too, which leaves the length as the reason for refusing it.
    QByteArray longText = "{\"x\": \"" + QByteArray(ScrambleListFile::MaxSize, 'a') + "\"}";
    EXPECT_THROW(ScrambleListFile::Read(longText), ScrambleListFormatException);
}

// The number 3 and the name "Mask" must give the same rule. Numbers are part of the file format,
// so reordering the enumerators would change what existing files mean.
TEST(ScrambleListFile, ReadsEnumerationsByNameInAnyCaseOrByNumber) {
    const auto read = ScrambleListFile::Read(QByteArrayView(
        "{\"scrambles\": [{\"target\": {\"signIn\": \"sqllogin\"}, \"options\": {\"tables\": {\"t\": {\"columns\": "
        "{\"a\": {\"rule\": 3}, \"b\": {\"rule\": \"Mask\"}, \"c\": {\"rule\": \"dateshift\"}}}}}}]}"));
    const auto& entry = *read.Scrambles->at(0);
    EXPECT_EQ(entry.Target->SignIn, SqlSignIn::SqlLogin);
    const auto& columns = entry.Options->Tables.Find(u"t")->value().Columns;
    EXPECT_EQ(columns.Find(u"a")->Rule, ScrambleRule::Mask);
    EXPECT_EQ(columns.Find(u"b")->Rule, ScrambleRule::Mask);
    EXPECT_EQ(columns.Find(u"c")->Rule, ScrambleRule::DateShift);
}

TEST(ScrambleListFile, MembersInAnotherCaseAreOtherMembers) {
    const auto read = ScrambleListFile::Read(QByteArrayView("{\"Scrambles\": [{}], \"scramble\": {\"BackUp\": true}}"));
    // "Scrambles" is skipped as an unknown member rather than refused, so the list counts as
    // missing. The "scramble" section does exist, but "BackUp" is unknown inside it, so both flags
    // read as false, even ReadAfter, which is true in a default ScrambleDefaults.
    EXPECT_FALSE(read.Scrambles.has_value());
    ASSERT_TRUE(read.Scramble.has_value());
    EXPECT_FALSE(read.Scramble->BackUp);
    EXPECT_FALSE(read.Scramble->ReadAfter);
}

// A write cut short by a crash may leave zero bytes at the end of the file:
// they end the text. Inside a text or a value they are refused all the same.
TEST(ScrambleListFile, AZeroByteEndsTheText) {
    const QByteArray padded = ScrambleListFile::Write({Saved(u"s"_s, u"d"_s)}, {}) + QByteArray(512, '\0');
    const auto read = ScrambleListFile::Read(padded);
    ASSERT_TRUE(read.Scrambles);
    EXPECT_EQ(read.Scrambles->size(), 1u);
    // The lengths are given because the zero byte would otherwise end the QByteArray early. 31 and
    // 45 are the exact sizes of the two texts, counting the zero byte but not the literal's own
    // terminator. One has it within the word true, the other within a quoted string.
    const QByteArray cut[] = {QByteArray("{\"scramble\": {\"backUp\": tr\0ue}}", 31),
                              QByteArray("{\"scrambles\": [{\"target\": {\"server\": \"s\0\"}}]}", 45)};
    for (const QByteArray& text : cut)
        EXPECT_THROW(ScrambleListFile::Read(text), ScrambleListFormatException) << text.toHex().constData();
}

// ---- Loading

TEST_F(ListFolder, NoFileGivesAnEmptyListAndWritesNothing) {
    // Constructing a store only reads. The file first appears with a save, so opening the store
    // leaves no trace on disk.
    ScrambleStore store(Path());
    EXPECT_TRUE(store.Scrambles().empty());
    EXPECT_EQ(store.Defaults(), (ScrambleDefaults{.BackUp = false, .ReadAfter = true}));
    EXPECT_FALSE(QFile::exists(Path()));
}

TEST_F(ListFolder, DefaultsTakeTheEmptyValueOfAMissingMember) {
    struct Case {
        const char* file;
        ScrambleDefaults defaults;
    };
    // A missing or null section gives the defaults, but a section that is present gives false for
    // a member it lacks. So {"backUp": true} alone turns ReadAfter off, although its default is
    // true. The bare text null is accepted as a document without members.
    const Case cases[] = {
        {"{}", {.BackUp = false, .ReadAfter = true}},
        {"{\"scramble\": null}", {.BackUp = false, .ReadAfter = true}},
        {"null", {.BackUp = false, .ReadAfter = true}},
        {"{\"scramble\": {\"backUp\": true}}", {.BackUp = true, .ReadAfter = false}},
        {"{\"scramble\": {\"readAfter\": true, \"backUp\": true}}", {.BackUp = true, .ReadAfter = true}},
    };
    for (const Case& c : cases) {
        Put(c.file);
        // A new store for each case, since the text is read at construction.
        ScrambleStore store(Path());
        EXPECT_TRUE(store.Scrambles().empty()) << c.file;
        EXPECT_EQ(store.Defaults(), c.defaults) << c.file;
    }
}

TEST_F(ListFolder, NormalisesWhatItReads) {
    // The databases are named a to d so that sorting on load keeps the entries in this order and
    // the indexes below match the lines here.
    Put("{\"scrambles\": ["
        "  {\"target\": {\"server\": \"s\", \"database\": \"a\"}, \"options\": null},"
        "  {\"target\": {\"server\": \"s\", \"database\": \"b\"}, \"options\": {\"batchSize\": 0, \"locale\": \"\"}},"
        "  {\"target\": {\"server\": \"s\", \"database\": \"c\"}, \"options\": {\"batchSize\": -3, \"locale\": \" \"}},"
        "  {\"target\": {\"server\": \"s\", \"database\": \"d\"}, \"options\": {\"batchSize\": 7, \"locale\": \"de\","
        "     \"seed\": 9, \"fireTriggers\": true, \"tables\": {\"dbo.Gone\": null, \"dbo.Person\": {\"columns\": "
        "     {\"Gone\": null, \"Email\": {\"rule\": \"Null\"}}}}}}"
        "]}");
    ScrambleStore store(Path());
    ASSERT_EQ(store.Scrambles().size(), 4u);
    // Three ways to hold no usable options end up alike: null options, zero with an empty locale,
    // and a negative size with a blank locale. A batch size below 1 becomes 5000 and a blank
    // locale becomes "en".
    for (int i = 0; i < 3; ++i) {
        const ScrambleOptions& options = store.Scrambles()[i].Options;
        EXPECT_TRUE(options.Tables.empty());
        EXPECT_FALSE(options.Seed.has_value());
        EXPECT_EQ(options.Locale, u"en");
        EXPECT_EQ(options.BatchSize, 5000);
        EXPECT_FALSE(options.FireTriggers);
    }
    const ScrambleOptions& d = store.Scrambles()[3].Options;
    EXPECT_EQ(d.BatchSize, 7);
    EXPECT_EQ(d.Locale, u"de");
    EXPECT_EQ(d.Seed, 9);
    EXPECT_TRUE(d.FireTriggers);
    // Null entries are dropped at both levels: "dbo.Gone" from the tables and "Gone" from the
    // columns of dbo.Person, which leaves one of each. Lookups by another case still find what
    // remains.
    EXPECT_EQ(d.Tables.size(), 1u);
    const auto* person = d.Tables.Find(u"DBO.PERSON");
    ASSERT_NE(person, nullptr);
    ASSERT_TRUE(person->has_value());
    EXPECT_EQ((*person)->Columns.size(), 1u);
    ASSERT_NE((*person)->Columns.Find(u"EMAIL"), nullptr);
    EXPECT_EQ((*person)->Columns.Find(u"email")->Rule, ScrambleRule::Null);
    // Keys keep their spelling.
    EXPECT_EQ(d.Tables.begin()->first, u"dbo.Person");
}

TEST_F(ListFolder, TablesAndColumnsKeepTheFilesOrderWhenWrittenBack) {
    // Laid out exactly as the writer indents it at this depth, so the same bytes can serve as
    // input and then be searched for in the output. The names are not in alphabetical order, so a
    // map that sorts its keys would fail.
    const QByteArray tables =
        "\"tables\": {\n"
        "          \"dbo.Zeta\": {\n"
        "            \"columns\": {\n"
        "              \"zed\": {\n                \"rule\": \"Null\"\n              },\n"
        "              \"Abc\": {\n                \"rule\": \"Shuffle\"\n              }\n"
        "            }\n"
        "          },\n"
        "          \"dbo.alpha\": {\n            \"columns\": {}\n          },\n"
        "          \"DBO.Mid\": {\n            \"columns\": {}\n          }\n"
        "        }";
    Put("{\"scrambles\": [{\"target\": {\"server\": \"s\", \"database\": \"d\"}, \"options\": {" + tables + "}}]}");
    ScrambleStore store(Path());
    ASSERT_EQ(store.Scrambles().size(), 1u);
    // A copy: the save below replaces the store's list.
    const ScrambleOptions options = store.Scrambles()[0].Options;
    QStringList names;
    for (const auto& [name, table] : options.Tables)
        names << name;
    EXPECT_EQ(names, (QStringList{u"dbo.Zeta"_s, u"dbo.alpha"_s, u"DBO.Mid"_s}));
    EXPECT_NE(options.Tables.Find(u"dbo.mid"), nullptr);  // found ignoring case all the same
    // Saving the defaults rewrites the whole file, list included, so it serves here as a write
    // that leaves the entries alone.
    store.SaveScrambleDefaults(store.Defaults());
    EXPECT_TRUE(Contents().contains(tables)) << Contents().toStdString();

    // A column set again keeps its place; a new one goes last.
    const auto zeta = options.Tables.Find(u"dbo.zeta");
    ASSERT_TRUE(zeta && *zeta);
    // With replaces a key that matches ignoring case and takes the new spelling: "zed" becomes
    // "ZED" but stays first. "New" matches nothing and is appended, which makes three columns, and
    // Without then leaves two.
    const NameMap<ColumnScramble> columns =
        (*zeta)->Columns.With(u"ZED"_s, ColumnScramble{.Rule = ScrambleRule::Mask}).With(u"New"_s, ColumnScramble{});
    QStringList columnNames;
    for (const auto& [name, column] : columns)
        columnNames << name;
    EXPECT_EQ(columnNames, (QStringList{u"ZED"_s, u"Abc"_s, u"New"_s}));
    EXPECT_EQ(columns.Find(u"zed")->Rule, ScrambleRule::Mask);
    EXPECT_EQ(columns.Without(u"abc").Count(), 2);
}

TEST_F(ListFolder, DropsEntriesWithoutAWholeTargetAndTheNextWriteLeavesThemOut) {
    // Five entries fail in different ways: null, no target, a null target, a blank server and an
    // empty database. They are skipped one by one and do not make the file count as damaged, so
    // the sixth entry is kept.
    Put("{\"scrambles\": [null, {}, {\"target\": null},"
        " {\"target\": {\"server\": \"  \", \"database\": \"d\"}},"
        " {\"target\": {\"server\": \"s\", \"database\": \"\"}},"
        " {\"target\": {\"server\": \"s\", \"database\": \"kept\"}}]}");
    ScrambleStore store(Path());
    ASSERT_EQ(store.Scrambles().size(), 1u);
    EXPECT_EQ(store.Scrambles()[0].Name(), u"kept");
    store.SaveScrambleDefaults(store.Defaults());
    EXPECT_EQ(ScrambleListFile::Read(Contents()).Scrambles->size(), 1u);
    // Name() follows the target's database and is not stored as a member. The search includes the
    // quotes, so "userName" would not match it.
    EXPECT_FALSE(Contents().contains("\"name\""));
}

// Files may leave these members out, so the values chosen for them are part of the format. Note
// that the sign-in is Entra here, not the Windows default of the Target helper above.
TEST_F(ListFolder, MissingSignInIsEntraAndAMissingRuleIsKeep) {
    Put("{\"scrambles\": [{\"target\": {\"server\": \"s\", \"database\": \"d\"}, \"options\": {\"tables\":"
        " {\"t\": {\"columns\": {\"c\": {}}}}}}]}");
    ScrambleStore store(Path());
    ASSERT_EQ(store.Scrambles().size(), 1u);
    EXPECT_EQ(store.Scrambles()[0].Target.SignIn, SqlSignIn::Entra);
    EXPECT_EQ((*store.Scrambles()[0].Options.Tables.Find(u"t"))->Columns.Find(u"c")->Rule, ScrambleRule::Keep);
}

TEST_F(ListFolder, SortsByDatabaseThenServerIgnoringCase) {
    // The mixed case tells the orders apart. Compared by character code, "ALPHA" would come first,
    // "Beta" second and "alpha" last; ignoring case, the two alphas stand together and their
    // servers, "a" before "B", decide between them.
    Put("{\"scrambles\": ["
        " {\"target\": {\"server\": \"a\", \"database\": \"Beta\"}},"
        " {\"target\": {\"server\": \"B\", \"database\": \"alpha\"}},"
        " {\"target\": {\"server\": \"a\", \"database\": \"ALPHA\"}}]}");
    ScrambleStore store(Path());
    ASSERT_EQ(store.Scrambles().size(), 3u);
    EXPECT_EQ(store.Scrambles()[0].Target.Server, u"a");
    EXPECT_EQ(store.Scrambles()[1].Target.Server, u"B");
    EXPECT_EQ(store.Scrambles()[2].Name(), u"Beta");
}

TEST_F(ListFolder, ADamagedFileIsKeptAsideAndGivesAnEmptyList) {
    // The comma after the last member is the only damage. The readable part before it is not
    // salvaged: backUp is true in the text, yet the store comes up with plain defaults.
    const QByteArray damaged = "{\"scrambles\": [], \"scramble\": {\"backUp\": true},}";
    Put(damaged);
    ScrambleStore store(Path());
    EXPECT_TRUE(store.Scrambles().empty());
    EXPECT_EQ(store.Defaults(), ScrambleDefaults{});
    EXPECT_EQ(Contents(Path() + QStringLiteral(".damaged")), damaged);
    EXPECT_EQ(Contents(), damaged);  // stays until the next write replaces it
}

TEST_F(ListFolder, AFileThatCannotBeReadPassesOn) {
    ASSERT_TRUE(QDir().mkpath(Path()));  // a folder where the file should be
    // Unlike damaged text, a failure to open is not turned into an empty list, which a later save
    // could write over a list that is still intact. The variable needs its name:
    // ScrambleStore(Path()) as a statement would declare a function called Path and construct
    // nothing.
    EXPECT_THROW(ScrambleStore store(Path()), Desktop::Settings::FileAccessException);
}

// ---- Changing the list

TEST_F(ListFolder, SaveReplacesTheEntryOfTheSameDatabaseWhateverItsSignIn) {
    ScrambleStore store(Path());
    store.Save(Saved(QStringLiteral("Server1"), QStringLiteral("Sales")));
    // Spaces around the server name and the case of both names do not count when entries are
    // matched, and neither does the sign-in, so this replaces the first entry instead of adding a
    // second.
    SavedScramble again{.Target = Target(QStringLiteral(" server1 "), QStringLiteral("SALES"), SqlSignIn::SqlLogin,
                                         QStringLiteral("sa"))};
    again.Options.Locale = QStringLiteral("fr");
    store.Save(again);
    ASSERT_EQ(store.Scrambles().size(), 1u);
    EXPECT_EQ(store.Scrambles()[0].Target, again.Target);
    EXPECT_EQ(store.Scrambles()[0].Options.Locale, u"fr");
    // A second store reads the file afresh, which shows that the change reached the disk and not
    // just the first store's memory.
    ScrambleStore reread(Path());
    ASSERT_EQ(reread.Scrambles().size(), 1u);
    EXPECT_EQ(reread.Scrambles()[0].Target, again.Target);
}

TEST_F(ListFolder, MoveReplacesTheEntryAtTheNewTargetAndAFailedMoveLosesNothing) {
    ScrambleStore store(Path());
    // The store sorts these to new, old, other, which is why "old" is found at index 1 below.
    store.Write({Saved(u"s"_s, u"old"_s), Saved(u"s"_s, u"new"_s), Saved(u"s"_s, u"other"_s)});
    SavedScramble moved = store.Scrambles()[1];  // "old"
    ASSERT_EQ(moved.Name(), u"old");
    moved.Target.Database = QStringLiteral("NEW");
    moved.Options.Locale = QStringLiteral("ja");
    // A failed move changes nothing: the old entry is not lost.
    BlockWrites();
    // The first argument is an element of the store's own list, so Move must be done with it
    // before that list is replaced.
    EXPECT_THROW(store.Move(store.Scrambles()[1], moved), Desktop::Settings::FileAccessException);
    UnblockWrites();
    EXPECT_EQ(store.Scrambles().size(), 3u);
    // Three entries become two: "old" leaves its place, and the moved entry, now "NEW", takes over
    // from "new", which matches it ignoring case.
    store.Move(store.Scrambles()[1], moved);
    ASSERT_EQ(store.Scrambles().size(), 2u);
    EXPECT_EQ(store.Scrambles()[0].Name(), u"NEW");
    EXPECT_EQ(store.Scrambles()[0].Options.Locale, u"ja");
    EXPECT_EQ(store.Scrambles()[1].Name(), u"other");
    EXPECT_EQ(ScrambleStore(Path()).Scrambles().size(), 2u);
}

TEST_F(ListFolder, AFailedWriteLeavesTheListAsItWas) {
    ScrambleStore store(Path());
    store.Save(Saved(u"s"_s, u"a"_s));
    BlockWrites();
    EXPECT_THROW(store.Save(Saved(u"s"_s, u"b"_s)), Desktop::Settings::FileAccessException);
    EXPECT_THROW(store.Remove(Saved(u"s"_s, u"a"_s)), Desktop::Settings::FileAccessException);
    UnblockWrites();
    ASSERT_EQ(store.Scrambles().size(), 1u);
    // The size alone would not prove much: if both failed calls had changed the list in memory,
    // adding "b" and removing "a" would also leave one entry. The name tells the two apart.
    EXPECT_EQ(store.Scrambles()[0].Name(), u"a");
}

TEST_F(ListFolder, RemoveDropsEveryEntryOfTheDatabase) {
    ScrambleStore store(Path());
    // "s"/"a" and "S "/"A" are two spellings of one target, so the single Remove has to clear both
    // and leave just "b".
    store.Write({Saved(u"s"_s, u"a"_s), Saved(u"S "_s, u"A"_s), Saved(u"s"_s, u"b"_s)});
    store.Remove(Saved(u"s"_s, u"a"_s));
    ASSERT_EQ(store.Scrambles().size(), 1u);
    EXPECT_EQ(store.Scrambles()[0].Name(), u"b");
}

TEST_F(ListFolder, WritesTheFileForTheUserOnlyAndKeepsNoPassword) {
    ScrambleStore store(Path());
    store.Save(SavedScramble{.Target = Target(u"s"_s, u"d"_s, SqlSignIn::SqlLogin, u"sa"_s)});
    // The second save replaces the file once more, so the permissions below are those of a
    // rewritten file, not only of a newly created one.
    store.SaveScrambleDefaults(ScrambleDefaults{.BackUp = true, .ReadAfter = true});
    // The struct keyword is required, because the function stat hides the type of the same name.
    // The mask drops the file type bits and leaves the permissions, where 0600 is read and write
    // for the owner alone.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(Path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(Contents().toLower().contains("password"));
    EXPECT_EQ(ScrambleStore(Path()).Defaults(), (ScrambleDefaults{.BackUp = true, .ReadAfter = true}));
}

// Same compares trimmed server and database names ignoring case and leaves out sign-in and user
// name. It compares whole names, so "db1" is not "db". Whole needs both names to hold something
// other than white space, and a tab counts as white space.
TEST(ScrambleStoreNames, SameAndWhole) {
    EXPECT_TRUE(ScrambleStore::Same(Target(u" Srv "_s, u"Db"_s, SqlSignIn::Entra),
                                    Target(u"srv"_s, u" DB"_s, SqlSignIn::SqlLogin, u"sa"_s)));
    EXPECT_FALSE(ScrambleStore::Same(Target(u"srv"_s, u"db1"_s), Target(u"srv"_s, u"db"_s)));
    EXPECT_FALSE(ScrambleStore::Same(Target(u"srv1"_s, u"db"_s), Target(u"srv"_s, u"db"_s)));
    EXPECT_TRUE(ScrambleStore::Whole(Target(u"s"_s, u"d"_s)));
    EXPECT_FALSE(ScrambleStore::Whole(Target(u" "_s, u"d"_s)));
    EXPECT_FALSE(ScrambleStore::Whole(Target(u"s"_s, u"\t"_s)));
}

TEST(SavedScrambleRecord, FromProjectKeepsWhatTheProjectHeld) {
    Veilwork::VeilworkProject project;
    project.Target = Target(u"s"_s, u"d"_s);
    // An empty locale passes through FromProject as it is. The change to "en" belongs to loading
    // the list, so a record made from a project can still hold an empty one.
    project.Options.Locale = QString();
    const SavedScramble saved = SavedScramble::FromProject(project);
    EXPECT_EQ(saved.Target, project.Target);
    EXPECT_TRUE(saved.Options.Locale.isEmpty());
}

}  // namespace
}  // namespace Vantrel::App::Services
