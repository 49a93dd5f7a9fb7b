// The runner against a real SQL Server, when VANTREL_TEST_SQLSERVER names one
// as "server;login;password" (optionally ";trust" to accept its certificate
// without checking it). Each test makes a database of its own and drops it
// afterwards, whatever failed. Every name in the tests' SQL is quoted (LineNo,
// for one, is a reserved word). Skipped otherwise.

#include "Platform/Tds/SecureString.h"
#include "Platform/Tds/SqlCommand.h"
#include "Platform/Tds/SqlConnection.h"
#include "Veilwork/ScramblePlanner.h"
#include "Veilwork/ScrambleRunner.h"
#include "Veilwork/VeilworkException.h"
#include "tests/support/SchemaFixture.h"
#include "tests/support/ScratchDatabase.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <optional>

namespace Vantrel::Veilwork {
namespace {

namespace Fixture = Vantrel::Testing::SchemaFixture;
using Platform::RowValue;
using Platform::Tds::SqlCommand;
using Platform::Tds::SqlConnection;

const Platform::DateTime ScrambledAt(2026, 5, 1);
constexpr int PeopleRows = 12345;

std::unique_ptr<SqlConnection> Connect(const Vantrel::Testing::RealServer& server, const QString& database) {
    Platform::Tds::SqlConnectionStringBuilder b;
    b.DataSource = server.Server;
    b.InitialCatalog = database;
    b.ApplicationName = QStringLiteral("Vantrel");
    b.TrustServerCertificate = server.Trust;
    b.ConnectTimeout = 30;
    auto c = std::make_unique<SqlConnection>(b);
    auto secret = std::make_shared<Platform::Tds::SecureString>(server.Password);
    secret->MakeReadOnly();
    c->SetCredential(Platform::Tds::SqlCredential(server.Login, secret));
    c->Open({});
    return c;
}

void Execute(SqlConnection& c, const QString& sql) {
    SqlCommand command(c, sql);
    command.CommandTimeout = 300;
    command.ExecuteNonQuery({});
}

RowValue Scalar(SqlConnection& c, const QString& sql) { return SqlCommand(c, sql).ExecuteScalar({}); }

int64_t Count(SqlConnection& c, const QString& sql) {
    const RowValue v = Scalar(c, sql);
    if (const auto* i = std::get_if<int32_t>(&v))
        return *i;
    if (const auto* l = std::get_if<int64_t>(&v))
        return *l;
    return -1;
}

// Every row of a query as texts, by its first column.
std::map<QString, QStringList> Rows(SqlConnection& c, const QString& sql) {
    std::map<QString, QStringList> rows;
    SqlCommand command(c, sql);
    auto reader = command.ExecuteReader({});
    while (reader->Read({})) {
        QStringList values;
        for (int i = 1; i < reader->FieldCount(); ++i)
            values << (reader->IsDBNull(i) ? QStringLiteral("<NULL>") : Platform::DebugString(reader->GetValue(i)));
        rows[Platform::DebugString(reader->GetValue(0))] = values;
    }
    reader->Close({});
    return rows;
}

// A database of its own, dropped when the test ends (after its connection
// is closed, as the members go in reverse order).
class RealServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("VANTREL_TEST_SQLSERVER"))
            GTEST_SKIP() << "VANTREL_TEST_SQLSERVER is not set";
        const auto server = Vantrel::Testing::RealServer::FromEnvironment();
        ASSERT_TRUE(server) << "VANTREL_TEST_SQLSERVER must be server;login;password";
        database_.emplace([server = *server] { return Connect(server, QStringLiteral("master")); },
                          QStringLiteral("VantrelRunner"));
        db_ = Connect(*server, database_->Name());
    }

    // dbo.People (identity key, a unique e-mail, nullable varchar phone,
    // unicode names, notes, a varchar city, an audit trigger), dbo.OrderLines
    // (a composite key of int and smallint) and dbo.Audit, filled the same way
    // every time.
    void Create() {
        Execute(*db_, QStringLiteral("DROP TABLE IF EXISTS [dbo].[People]; DROP TABLE IF EXISTS [dbo].[OrderLines]; "
                                     "DROP TABLE IF EXISTS [dbo].[Audit];"));
        Execute(*db_,
                QStringLiteral(
                    "CREATE TABLE [dbo].[Audit] ([Id] int IDENTITY(1,1) PRIMARY KEY, [What] nvarchar(50) NOT NULL);"
                    "CREATE TABLE [dbo].[People] ([Id] int IDENTITY(1,1) NOT NULL CONSTRAINT [PK_People] PRIMARY KEY, "
                    "[Email] nvarchar(200) NULL, [Phone] varchar(30) NULL, [Name] nvarchar(100) NULL, [Notes] "
                    "nvarchar(max) NULL, [City] varchar(50) NULL);"
                    "CREATE UNIQUE INDEX [UX_People_Email] ON [dbo].[People] ([Email]);"
                    "CREATE TABLE [dbo].[OrderLines] ([OrderId] int NOT NULL, [LineNo] smallint NOT NULL, [Region] "
                    "char(2) NOT NULL, [Note] nvarchar(200) NULL, [Amount] decimal(9,2) NULL, CONSTRAINT "
                    "[PK_OrderLines] PRIMARY KEY ([OrderId], [LineNo]));"));
        Execute(*db_, QStringLiteral("CREATE TRIGGER [dbo].[trg_People_Audit] ON [dbo].[People] AFTER UPDATE AS "
                                     "INSERT [dbo].[Audit] ([What]) SELECT N'changed' FROM [inserted];"));
        Execute(*db_,
                QStringLiteral("WITH [n] AS (SELECT TOP (%1) ROW_NUMBER() OVER (ORDER BY (SELECT NULL)) AS [i] FROM "
                               "[sys].[all_objects] AS [a] CROSS JOIN [sys].[all_objects] AS [b]) "
                               "INSERT [dbo].[People] ([Email], [Phone], [Name], [Notes], [City]) SELECT CASE WHEN "
                               "[i] = 5 THEN NULL ELSE CONCAT(N'person', [i], N'@example.com') END, CASE WHEN [i] % 7 "
                               "= 0 THEN NULL ELSE CONCAT('+1 555 ', 1000 + [i] % 9000) END, CASE WHEN [i] % 3 = 0 "
                               "THEN CONCAT(N'Zo\u00eb \u00d1and\u00fa \u6771\u4eac ', [i]) ELSE CONCAT(N'Person ', "
                               "[i]) END, N'private note', CASE WHEN [i] % 2 = 0 THEN 'Springfield' ELSE "
                               "'Shelbyville' END FROM [n];")
                    .arg(PeopleRows));
        // Gaps in the identity key: a work table that numbered its rows anew
        // instead of keeping the keys given would no longer match them.
        Execute(*db_, QStringLiteral("DELETE [dbo].[People] WHERE [Id] % 10 = 4;"));
        Execute(*db_, QStringLiteral("WITH [n] AS (SELECT TOP (3000) ROW_NUMBER() OVER (ORDER BY (SELECT NULL)) AS "
                                     "[i] FROM [sys].[all_objects] AS [a] CROSS JOIN [sys].[all_objects] AS [b]) "
                                     "INSERT [dbo].[OrderLines] ([OrderId], [LineNo], [Region], [Note], [Amount]) "
                                     "SELECT [i] / 7, CAST([i] % 7 AS smallint), CASE WHEN [i] % 2 = 0 THEN 'NZ' ELSE "
                                     "'DE' END, CONCAT(N'line ', [i]), CAST([i] AS decimal(9,2)) / 4 FROM [n];"));
    }

    // The schema model of the tables above, as the schema reader gives it.
    static Sql::Schema::DatabaseSchema Schema(bool disabledTrigger = false) {
        using Fixture::Column;
        auto people =
            Fixture::Table(QStringLiteral("dbo.People"),
                           {Fixture::IdentityColumn(QStringLiteral("Id")),
                            Column(QStringLiteral("Email"), QStringLiteral("nvarchar(200)")),
                            Column(QStringLiteral("Phone"), QStringLiteral("varchar(30)")),
                            Column(QStringLiteral("Name"), QStringLiteral("nvarchar(100)")),
                            Column(QStringLiteral("Notes"), QStringLiteral("nvarchar(max)")),
                            Column(QStringLiteral("City"), QStringLiteral("varchar(50)"))},
                           {Fixture::PrimaryKey({QStringLiteral("Id")}, QStringLiteral("PK_People")),
                            Fixture::UniqueIndex(QStringLiteral("UX_People_Email"), {QStringLiteral("Email")})});
        auto lines = Fixture::Table(QStringLiteral("dbo.OrderLines"),
                                    {Column(QStringLiteral("OrderId"), QStringLiteral("int"), false),
                                     Column(QStringLiteral("LineNo"), QStringLiteral("smallint"), false),
                                     Column(QStringLiteral("Region"), QStringLiteral("char(2)"), false),
                                     Column(QStringLiteral("Note"), QStringLiteral("nvarchar(200)")),
                                     Column(QStringLiteral("Amount"), QStringLiteral("decimal(9,2)"))},
                                    {Fixture::PrimaryKey({QStringLiteral("OrderId"), QStringLiteral("LineNo")},
                                                         QStringLiteral("PK_OrderLines"))});
        auto audit = Fixture::Table(QStringLiteral("dbo.Audit"),
                                    {Fixture::IdentityColumn(QStringLiteral("Id")),
                                     Column(QStringLiteral("What"), QStringLiteral("nvarchar(50)"), false)},
                                    {Fixture::PrimaryKey({QStringLiteral("Id")})});
        return Fixture::Database(
            {audit, lines, people},
            {Fixture::Trigger(QStringLiteral("dbo.People"), QStringLiteral("trg_People_Audit"), disabledTrigger)});
    }

    static ColumnScramble Rule(ScrambleRule rule, std::optional<QString> generator = std::nullopt) {
        ColumnScramble c;
        c.Rule = rule;
        c.Generator = std::move(generator);
        return c;
    }

    static ScrambleOptions Options() {
        ScrambleOptions options;
        options.Tables = NameMap<std::optional<TableScramble>>{
            {QStringLiteral("dbo.People"),
             TableScramble{
                 NameMap<ColumnScramble>{{QStringLiteral("Email"), Rule(ScrambleRule::Fake, QStringLiteral("email"))},
                                         {QStringLiteral("Phone"), Rule(ScrambleRule::Mask)},
                                         {QStringLiteral("Name"), Rule(ScrambleRule::Keep)},
                                         {QStringLiteral("Notes"), Rule(ScrambleRule::Null)},
                                         {QStringLiteral("City"), Rule(ScrambleRule::Fake, QStringLiteral("city"))}}}},
            {QStringLiteral("dbo.OrderLines"),
             TableScramble{NameMap<ColumnScramble>{{QStringLiteral("Note"), Rule(ScrambleRule::Mask)},
                                                   {QStringLiteral("Amount"), Rule(ScrambleRule::Noise)},
                                                   {QStringLiteral("Region"), Rule(ScrambleRule::Keep)}}}}};
        options.Seed = 42;
        options.BatchSize = 1000;
        return options;
    }

    std::vector<ScrambledTable> Run(const ScrambleOptions& options) {
        const auto schema = Schema();
        const ScramblePlan plan = ScramblePlanner::Plan(schema, options, ScrambledAt);
        EXPECT_TRUE(plan.Problems.empty()) << plan.ToString().toStdString();
        return ScrambleRunner::Run(*db_, schema, plan, options, *options.Seed, ScrambledAt, nullptr, {});
    }

    std::optional<Vantrel::Testing::ScratchDatabase> database_;
    std::unique_ptr<SqlConnection> db_;
};

TEST_F(RealServer, ScramblesEveryRowOnceKeepsWhatIsKeptAndIsDeterministic) {
    Create();
    const auto before = Rows(*db_, QStringLiteral("SELECT [Id], [Email], [Phone], [Name] FROM [dbo].[People]"));
    const auto linesBefore = Rows(*db_, QStringLiteral("SELECT CONCAT([OrderId], '/', [LineNo]), [Region], [Note] "
                                                       "FROM [dbo].[OrderLines]"));

    const auto done = Run(Options());
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].Table, QStringLiteral("dbo.OrderLines"));
    EXPECT_EQ(done[0].Rows, 3000);
    EXPECT_EQ(done[1].Table, QStringLiteral("dbo.People"));
    const int64_t people = PeopleRows - (PeopleRows + 6) / 10;  // ids ending in 4 were deleted
    EXPECT_EQ(done[1].Rows, people);

    // Row counts, unique e-mails, the one NULL e-mail still NULL, notes NULL.
    EXPECT_EQ(Count(*db_, QStringLiteral("SELECT COUNT(*) FROM [dbo].[People]")), people);
    EXPECT_EQ(Count(*db_, QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT [Email]) FROM [dbo].[People] WHERE "
                                         "[Email] IS NOT NULL")),
              0);
    EXPECT_EQ(Count(*db_, QStringLiteral("SELECT COUNT(*) FROM [dbo].[People] WHERE [Email] IS NULL")), 1);
    EXPECT_EQ(Count(*db_, QStringLiteral("SELECT COUNT(*) FROM [dbo].[People] WHERE [Notes] IS NOT NULL")), 0);
    // The two cities become two fake cities, each the same wherever it stood.
    EXPECT_EQ(Count(*db_, QStringLiteral("SELECT COUNT(DISTINCT [City]) FROM [dbo].[People]")), 2);
    EXPECT_GT(Count(*db_, QStringLiteral("SELECT COUNT(*) FROM [dbo].[People] WHERE [City] NOT IN "
                                         "('Springfield', 'Shelbyville')")),
              0);

    // Every e-mail changed; masked phones and notes keep their last characters
    // (a digit may by chance be masked into itself, so nearly all of them change);
    // NULL phones stay NULL; names and regions untouched.
    const auto after = Rows(*db_, QStringLiteral("SELECT [Id], [Email], [Phone], [Name] FROM [dbo].[People]"));
    ASSERT_EQ(after.size(), before.size());
    size_t phones = 0, phonesChanged = 0;
    for (const auto& [id, was] : before) {
        const QStringList& now = after.at(id);
        if (was[0] != u"<NULL>") {
            EXPECT_NE(now[0], was[0]) << id.toStdString();
        }
        if (was[1] == u"<NULL>") {
            EXPECT_EQ(now[1], was[1]) << id.toStdString();
        } else {
            ++phones;
            phonesChanged += now[1] != was[1];
            EXPECT_EQ(now[1].right(4), was[1].right(4)) << id.toStdString();
        }
        EXPECT_EQ(now[2], was[2]) << id.toStdString();
    }
    EXPECT_GT(phonesChanged, phones * 99 / 100);
    const auto linesAfter = Rows(*db_, QStringLiteral("SELECT CONCAT([OrderId], '/', [LineNo]), [Region], [Note] "
                                                      "FROM [dbo].[OrderLines]"));
    ASSERT_EQ(linesAfter.size(), linesBefore.size());
    size_t notesChanged = 0;
    for (const auto& [key, was] : linesBefore) {
        EXPECT_EQ(linesAfter.at(key)[0], was[0]);
        notesChanged += linesAfter.at(key)[1] != was[1];
    }
    EXPECT_GT(notesChanged, linesBefore.size() * 99 / 100);

    // The trigger did not fire and is enabled again; no work table is left.
    EXPECT_EQ(Count(*db_, QStringLiteral("SELECT COUNT(*) FROM [dbo].[Audit]")), 0);
    EXPECT_EQ(Count(*db_, QStringLiteral("SELECT COUNT(*) FROM [sys].[triggers] WHERE [name] = 'trg_People_Audit' "
                                         "AND [is_disabled] = 0")),
              1);
    EXPECT_EQ(Count(*db_, QStringLiteral("SELECT CASE WHEN OBJECT_ID('tempdb..#scramble') IS NULL THEN 0 ELSE 1 END")),
              0);

    // The same data and seed give the same result.
    const auto first = Rows(*db_, QStringLiteral("SELECT [Id], [Email], [Phone], [City] FROM [dbo].[People]"));
    const auto firstLines = Rows(*db_, QStringLiteral("SELECT CONCAT([OrderId], '/', [LineNo]), [Note], [Amount] "
                                                      "FROM [dbo].[OrderLines]"));
    Create();
    Run(Options());
    EXPECT_EQ(Rows(*db_, QStringLiteral("SELECT [Id], [Email], [Phone], [City] FROM [dbo].[People]")), first);
    EXPECT_EQ(Rows(*db_, QStringLiteral("SELECT CONCAT([OrderId], '/', [LineNo]), [Note], [Amount] FROM "
                                        "[dbo].[OrderLines]")),
              firstLines);
}

TEST_F(RealServer, AFailingTableIsRolledBackWithItsTrigger) {
    Create();
    // A check constraint the fixed value breaks, on the table scrambled second.
    Execute(*db_, QStringLiteral("ALTER TABLE [dbo].[People] ADD CONSTRAINT [CK_People_City] CHECK ([City] IN "
                                 "('Springfield', 'Shelbyville'));"));
    const auto before =
        Rows(*db_, QStringLiteral("SELECT [Id], [Email], [Phone], [Name], [Notes], [City] FROM [dbo].[People]"));
    ScrambleOptions options = Options();
    ColumnScramble city = Rule(ScrambleRule::Fixed);
    city.Value = QStringLiteral("Ogdenville");
    options.Tables = options.Tables.With(
        QStringLiteral("dbo.People"),
        TableScramble{(*options.Tables.Find(u"dbo.People"))->Columns.With(QStringLiteral("City"), city)});
    try {
        Run(options);
        FAIL() << "the scramble ran";
    } catch (const VeilworkException& e) {
        const QString message = e.Message();
        EXPECT_TRUE(message.startsWith(QStringLiteral("Scrambling dbo.People failed: "))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("CK_People_City"))) << message.toStdString();
        EXPECT_TRUE(
            message.endsWith(QStringLiteral(" dbo.People was left as it was. 1 table was scrambled before "
                                            "it: dbo.OrderLines.")))
            << message.toStdString();
    }
    EXPECT_EQ(Rows(*db_, QStringLiteral("SELECT [Id], [Email], [Phone], [Name], [Notes], [City] FROM [dbo].[People]")),
              before);
    EXPECT_EQ(Count(*db_, QStringLiteral("SELECT COUNT(*) FROM [sys].[triggers] WHERE [name] = 'trg_People_Audit' "
                                         "AND [is_disabled] = 0")),
              1);
    EXPECT_EQ(Count(*db_, QStringLiteral("SELECT @@TRANCOUNT")), 0);
}

}  // namespace
}  // namespace Vantrel::Veilwork
