// The runner and the keyed batch reader against a loopback server that keeps
// its tables in memory: batch boundaries and the key parameters sent, the
// work table's bulk loads decoded row for row, progress texts, and a failure
// at every statement of a table's sequence.

#include "Fernlot/FillValues.h"
#include "Platform/Tds/SqlErrors.h"
#include "Sql/Schema/TableScript.h"
#include "Veilwork/ScramblePlanner.h"
#include "Veilwork/ScrambleReader.h"
#include "Veilwork/ScrambleRunner.h"
#include "Veilwork/ScrambleStatements.h"
#include "Veilwork/VeilworkException.h"
#include "Veilwork/VeilworkService.h"
#include "tests/Veilwork/ScrambleScene.h"
#include "tests/support/app-server/ScrambleServer.h"
#include "tests/support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace Vantrel::Veilwork {
namespace {

using namespace Scenes;

class Runner : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

TEST_F(Runner, ReadsInKeyedBatchesAndWritesEveryRowBack) {
    const TableSpec people = People(12);
    Scene scene({people});
    const ScrambleOptions options = PeopleOptions(5);
    const auto done = scene.Run(options);

    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].Table, QStringLiteral("dbo.People"));
    EXPECT_EQ(done[0].Rows, 12);
    EXPECT_EQ(done[0].Columns.Items(), (std::vector<QString>{QStringLiteral("Email"), QStringLiteral("Phone"),
                                                             QStringLiteral("Notes"), QStringLiteral("Status")}));

    // Reads of 5, 5, 2 and 0 rows, each starting after the last key of the one before.
    const auto reads = scene.Reads();
    ASSERT_EQ(reads.size(), 4u);
    EXPECT_EQ(Param(reads[0], "@k0"), nullptr);
    EXPECT_FALSE(reads[0].Sql.contains(QStringLiteral("WHERE")));
    const int32_t starts[] = {50, 100, 120};
    for (int i = 1; i < 4; ++i) {
        const auto* rows = Param(reads[size_t(i)], "@rows");
        ASSERT_TRUE(rows);
        EXPECT_TRUE(rows->Value == RowValue(int32_t(5)));
        const auto* k0 = Param(reads[size_t(i)], "@k0");
        ASSERT_TRUE(k0);
        EXPECT_TRUE(k0->Value == RowValue(starts[i - 1])) << i;
        EXPECT_EQ(k0->Type.Type, Peer::SqlType::Int);
    }

    // Progress in order, counted with group separators.
    EXPECT_EQ(scene.Statuses(),
              (std::vector<QString>{
                  QStringLiteral("Scrambling dbo.People"), QStringLiteral("Scrambling dbo.People: 5 rows read"),
                  QStringLiteral("Scrambling dbo.People: 10 rows read"),
                  QStringLiteral("Scrambling dbo.People: 12 rows read"), QStringLiteral("Writing dbo.People")}));

    // Every row: the key and the kept column as they were, new e-mails and
    // phones as the value makers make them (a NULL phone stays NULL), notes
    // NULL and the fixed status.
    ScrambleValues values(*options.Seed, QStringLiteral("en"), Now);
    const TablePlan plan = *scene.Plan(options).Find(u"dbo.People");
    const auto perRow = ScrambleStatements::PerRow(plan);
    const auto after = scene.Committed(people.Quoted());
    ASSERT_EQ(after.size(), 12u);
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        const Row& was = people.Rows[i];
        const Row& row = after[i];
        EXPECT_TRUE(row[0] == was[0]);
        EXPECT_TRUE(row[3] == was[3]);
        EXPECT_TRUE(row[1] == values.Scramble(perRow[0], was[1]));
        EXPECT_FALSE(row[1] == was[1]);
        if (Platform::IsNullOrAbsent(was[2]))
            EXPECT_TRUE(Platform::IsNullOrAbsent(row[2]));
        else
            EXPECT_TRUE(row[2] == values.Scramble(perRow[1], was[2]));
        EXPECT_TRUE(Platform::IsNullOrAbsent(row[4]));
        EXPECT_TRUE(row[5] == RowValue(QStringLiteral("gone")));
    }
    EXPECT_FALSE(scene.Db().InTransaction());
    EXPECT_FALSE(scene.Db().Committed().Work.has_value());
}

TEST_F(Runner, SendsTheTablesStatementsInOrder) {
    TableSpec people = People(3);
    Scene scene({people}, {Fixture::Trigger(QStringLiteral("DBO.PEOPLE"), QStringLiteral("trgAudit")),
                           Fixture::Trigger(QStringLiteral("dbo.People"), QStringLiteral("trgOff"), true)});
    scene.Run(PeopleOptions(5000));
    EXPECT_EQ(scene.Sent(),
              (std::vector<QString>{
                  QStringLiteral("SET XACT_ABORT ON; SET NOCOUNT ON;"),
                  QStringLiteral("Begin"),
                  QStringLiteral("DISABLE TRIGGER [DBO].[trgAudit] ON [dbo].[People];"),
                  QStringLiteral("UPDATE [dbo].[People] SET [Notes] = NULL, [Status] = @v1; SELECT ROWCOUNT_BIG();"),
                  QStringLiteral("SELECT TOP (0) [Id], [Email], [Phone] INTO #scramble FROM [dbo].[People];"),
                  QStringLiteral("SELECT TOP (@rows) [Id], [Email], [Phone] FROM [dbo].[People] ORDER BY [Id];"),
                  QStringLiteral("SELECT TOP 0 * FROM #scramble;"),
                  QStringLiteral("INSERT BULK #scramble ([Id] int, [Email] nvarchar(200), [Phone] varchar(30)) WITH "
                                 "(KEEP_NULLS)"),
                  QStringLiteral("BulkLoad"),
                  QStringLiteral("SELECT TOP (@rows) [Id], [Email], [Phone] FROM [dbo].[People] WHERE ([Id] > @k0) "
                                 "ORDER BY [Id];"),
                  QStringLiteral("UPDATE t SET [Email] = s.[Email], [Phone] = s.[Phone] FROM [dbo].[People] AS t "
                                 "INNER JOIN #scramble AS s ON t.[Id] = s.[Id]; SELECT ROWCOUNT_BIG();"),
                  QStringLiteral("DROP TABLE #scramble;"),
                  QStringLiteral("ENABLE TRIGGER [DBO].[trgAudit] ON [dbo].[People];"),
                  QStringLiteral("Commit"),
              }));
    EXPECT_TRUE(scene.Db().Committed().Triggers.at(QStringLiteral("[DBO].[trgAudit]")));
    EXPECT_FALSE(scene.Db().Committed().Triggers.at(QStringLiteral("[dbo].[trgOff]")));
    // Every table statement is in the table's transaction (bulk-load data carries no transaction header).
    for (const auto& r : scene.Db().Requests()) {
        if (r.Kind != Peer::RequestKind::Transaction && r.Kind != Peer::RequestKind::BulkLoad &&
            !r.Sql.startsWith(QStringLiteral("SET XACT_ABORT"))) {
            EXPECT_NE(r.TransactionDescriptor, 0u) << r.Sql.toStdString();
        }
    }
}

TEST_F(Runner, TheWorkTablesBulkLoadHoldsKeysWithIdentityValuesAndNewValuesWithNulls) {
    const TableSpec people = People(4);
    Scene scene({people});
    const ScrambleOptions options = PeopleOptions(3);
    scene.Run(options);

    std::vector<Peer::Request> loads;
    for (const auto& r : scene.Db().Requests())
        if (r.Kind == Peer::RequestKind::BulkLoad)
            loads.push_back(r);
    ASSERT_EQ(loads.size(), 2u);
    // The identity key goes in as given (KEEP IDENTITY), NULLs as NULL.
    ASSERT_EQ(loads[0].BulkColumns.size(), 3u);
    EXPECT_EQ(loads[0].BulkColumns[0].Name, QStringLiteral("Id"));
    EXPECT_EQ(loads[0].BulkColumns[0].Type, Peer::SqlType::Int);
    EXPECT_EQ(loads[0].BulkColumns[1].Name, QStringLiteral("Email"));
    EXPECT_EQ(loads[0].BulkColumns[1].Type, Peer::SqlType::NVarChar);
    EXPECT_EQ(loads[0].BulkColumns[1].Length, 200);
    EXPECT_EQ(loads[0].BulkColumns[2].Name, QStringLiteral("Phone"));
    EXPECT_EQ(loads[0].BulkColumns[2].Type, Peer::SqlType::VarChar);

    ScrambleValues values(*options.Seed, QStringLiteral("en"), Now);
    const TablePlan plan = *scene.Plan(options).Find(u"dbo.People");
    const auto perRow = ScrambleStatements::PerRow(plan);
    std::vector<Row> loaded;
    for (const auto& load : loads)
        loaded.insert(loaded.end(), load.BulkRows.begin(), load.BulkRows.end());
    ASSERT_EQ(loaded.size(), 4u);
    for (size_t i = 0; i < loaded.size(); ++i) {
        SCOPED_TRACE(i);
        const Row& was = people.Rows[i];
        EXPECT_TRUE(loaded[i][0] == was[0]);
        EXPECT_TRUE(loaded[i][1] == values.Scramble(perRow[0], was[1]));
        if (Platform::IsNullOrAbsent(was[2]))
            EXPECT_TRUE(std::holds_alternative<DbNull>(loaded[i][2]));
        else
            EXPECT_TRUE(loaded[i][2] == values.Scramble(perRow[1], was[2]));
    }
}

TEST_F(Runner, CompositeKeysCarryEveryKeyValueWithItsTypeIntoTheNextBatch) {
    TableSpec lines{
        QStringLiteral("dbo.Lines"),
        {{QStringLiteral("Region"), QStringLiteral("char(2)"), false},
         {QStringLiteral("OrderId"), QStringLiteral("bigint"), false},
         {QStringLiteral("Day"), QStringLiteral("date"), false},
         {QStringLiteral("Amount"), QStringLiteral("decimal(9,2)"), false},
         {QStringLiteral("Note"), QStringLiteral("nvarchar(50)")}},
        {QStringLiteral("Region"), QStringLiteral("OrderId"), QStringLiteral("Day"), QStringLiteral("Amount")},
        {}};
    int n = 0;
    for (const char* region : {"DE", "NZ"})
        for (int64_t order = 1; order <= 2; ++order)
            for (int day = 1; day <= 2; ++day)
                lines.Rows.push_back({QString::fromLatin1(region), order, DateTime(2024, 1, day),
                                      Decimal::Parse(u"1.25"), QStringLiteral("note %1").arg(++n)});
    Scene scene({lines});
    const auto options =
        Options({{QStringLiteral("dbo.Lines"), {{QStringLiteral("Note"), Rule(ScrambleRule::Mask)}}}}, 3);
    const auto done = scene.Run(options);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].Rows, 8);

    const auto reads = scene.Reads();
    ASSERT_EQ(reads.size(), 4u);  // 3, 3, 2 and 0 rows
    const std::vector<Row> sorted = scene.Db().Committed().Tables.at(lines.Quoted()).Sorted();
    for (size_t i = 1; i < reads.size(); ++i) {
        SCOPED_TRACE(i);
        const Row& last = sorted[std::min<size_t>(3 * i - 1, sorted.size() - 1)];
        const char* names[] = {"@k0", "@k1", "@k2", "@k3"};
        for (int k = 0; k < 4; ++k) {
            const auto* p = Param(reads[i], names[k]);
            ASSERT_TRUE(p) << names[k];
            EXPECT_TRUE(p->Value == last[size_t(k)]) << names[k];
        }
        // Each parameter has the key column's own type.
        const auto* region = Param(reads[i], "@k0");
        EXPECT_EQ(region->Type.Type, Peer::SqlType::Char);
        EXPECT_EQ(region->Type.Length, 2);
        EXPECT_EQ(Param(reads[i], "@k1")->Type.Type, Peer::SqlType::BigInt);
        EXPECT_EQ(Param(reads[i], "@k2")->Type.Type, Peer::SqlType::Date);
        const auto* amount = Param(reads[i], "@k3");
        EXPECT_EQ(amount->Type.Type, Peer::SqlType::Decimal);
        EXPECT_EQ(amount->Type.Precision, 9);
        EXPECT_EQ(amount->Type.Scale, 2);
    }
    // Every note changed; the keys did not.
    const auto after = scene.Committed(lines.Quoted());
    for (size_t i = 0; i < after.size(); ++i) {
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(after[i][size_t(k)] == sorted[i][size_t(k)]);
        EXPECT_FALSE(after[i][4] == lines.Rows[i][4]);
    }
}

TEST_F(Runner, ATableOfExactlyOneBatchIsReadTwiceAndAnEmptyTableOnce) {
    Scene scene({People(5), [] {
                     TableSpec empty = People(0);
                     empty.FullName = QStringLiteral("dbo.Empty");
                     return empty;
                 }()});
    auto options = PeopleOptions(5);
    options.Tables = options.Tables.With(QStringLiteral("dbo.Empty"), *options.Tables.Find(u"dbo.People"));
    const auto done = scene.Run(options);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].Table, QStringLiteral("dbo.Empty"));
    EXPECT_EQ(done[0].Rows, 0);
    EXPECT_EQ(done[1].Rows, 5);
    int emptyReads = 0, peopleReads = 0;
    for (const auto& r : scene.Reads())
        (r.Sql.contains(QStringLiteral("[dbo].[Empty]")) ? emptyReads : peopleReads)++;
    EXPECT_EQ(emptyReads, 1);
    EXPECT_EQ(peopleReads, 2);
    // The empty table reports no rows read, but is still written (and its work table dropped).
    EXPECT_EQ(scene.Statuses(),
              (std::vector<QString>{QStringLiteral("Scrambling dbo.Empty"), QStringLiteral("Writing dbo.Empty"),
                                    QStringLiteral("Scrambling dbo.People"),
                                    QStringLiteral("Scrambling dbo.People: 5 rows read"),
                                    QStringLiteral("Writing dbo.People")}));
    const auto sent = scene.Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), QStringLiteral("DROP TABLE #scramble;")), 2);
}

TEST_F(Runner, SetBasedColumnsAloneNeedNoReadAndCountTheUpdate) {
    Scene scene({People(7)});
    const auto options = Options({{QStringLiteral("dbo.People"),
                                   {{QStringLiteral("Email"), Rule(ScrambleRule::Keep)},
                                    {QStringLiteral("Phone"), Rule(ScrambleRule::Keep)},
                                    {QStringLiteral("Name"), Rule(ScrambleRule::Keep)},
                                    {QStringLiteral("Status"), Rule(ScrambleRule::Keep)},
                                    {QStringLiteral("Notes"), Rule(ScrambleRule::Null)}}}});
    const auto done = scene.Run(options);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].Rows, 7);
    EXPECT_TRUE(scene.Reads().empty());
    for (const QString& s : scene.Sent())
        EXPECT_NE(s, QStringLiteral("BulkLoad"));
}

TEST_F(Runner, FiringTriggersSendsNoTriggerStatementAndUnchangedTablesAreSkipped) {
    TableSpec kept = People(2);
    kept.FullName = QStringLiteral("dbo.Kept");
    Scene scene({People(2), kept}, {Fixture::Trigger(QStringLiteral("dbo.People"), QStringLiteral("trgAudit"))});
    auto options = PeopleOptions(10);
    options.FireTriggers = true;
    std::vector<std::pair<QString, ColumnScramble>> keepAll;
    for (const char* c : {"Email", "Phone", "Name", "Notes", "Status"})
        keepAll.emplace_back(QString::fromLatin1(c), Rule(ScrambleRule::Keep));
    options.Tables = options.Tables.With(QStringLiteral("dbo.Kept"),
                                         *Options({{QStringLiteral("dbo.Kept"), keepAll}}).Tables.Find(u"dbo.Kept"));
    const auto done = scene.Run(options);
    ASSERT_EQ(done.size(), 1u);
    for (const QString& s : scene.Sent()) {
        EXPECT_FALSE(s.contains(QStringLiteral("TRIGGER")));
        EXPECT_FALSE(s.contains(QStringLiteral("[dbo].[Kept]")));
    }
}

TEST_F(Runner, APlanWithoutChangesSendsOnlyTheSettings) {
    Scene scene({People(2)});
    auto connection = scene.Db().Open();
    scene.Db().ClearLog();
    const auto done =
        ScrambleRunner::Run(*connection, scene.Schema(), ScramblePlan{}, ScrambleOptions{}, 1, Now, nullptr, {});
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(scene.Sent(), std::vector<QString>{QStringLiteral("SET XACT_ABORT ON; SET NOCOUNT ON;")});
}

TEST_F(Runner, ShufflingWithBatchesOfOneKeepsEveryValue) {
    const TableSpec people = People(6);
    Scene scene({people});
    const auto options =
        Options({{QStringLiteral("dbo.People"), {{QStringLiteral("Name"), Rule(ScrambleRule::Shuffle)}}}}, 1);
    scene.Run(options);
    const auto after = scene.Committed(people.Quoted());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_TRUE(after[i][3] == people.Rows[i][3]);
}

// ---- failures

// dbo.A is changed by one set-based update, dbo.B has a trigger, set-based and
// per-row columns read in two batches, dbo.C comes last.
class Failures : public Runner {
protected:
    static TableSpec Named(const char* name, int rows) {
        TableSpec t = People(rows);
        t.FullName = QString::fromLatin1(name);
        return t;
    }

    static ScrambleOptions Three() {
        auto options = PeopleOptions(3);
        const auto choices = *options.Tables.Find(u"dbo.People");
        std::vector<std::pair<QString, ColumnScramble>> setOnly{{QStringLiteral("Email"), Rule(ScrambleRule::Keep)},
                                                                {QStringLiteral("Phone"), Rule(ScrambleRule::Keep)},
                                                                {QStringLiteral("Name"), Rule(ScrambleRule::Keep)},
                                                                {QStringLiteral("Status"), Rule(ScrambleRule::Keep)},
                                                                {QStringLiteral("Notes"), Rule(ScrambleRule::Null)}};
        options.Tables = Options({{QStringLiteral("dbo.A"), setOnly}}).Tables;
        options.Tables = options.Tables.With(QStringLiteral("dbo.B"), choices).With(QStringLiteral("dbo.C"), choices);
        return options;
    }

    std::unique_ptr<Scene> Make() {
        return std::make_unique<Scene>(
            std::vector<TableSpec>{Named("dbo.A", 2), Named("dbo.B", 5), Named("dbo.C", 2)},
            std::vector<Sql::Schema::TriggerInfo>{Fixture::Trigger(QStringLiteral("dbo.B"), QStringLiteral("trgB"))});
    }

    // Checks what a failure in dbo.B leaves: dbo.A scrambled, dbo.B and its
    // trigger as they were, dbo.C untouched and never named, no transaction open.
    static void ExpectBLeftAsItWas(Scene& scene) {
        const auto db = scene.Db().Committed();
        EXPECT_TRUE(Platform::IsNullOrAbsent(db.Tables.at(QStringLiteral("[dbo].[A]")).Rows[0][4]));
        EXPECT_EQ(db.Tables.at(QStringLiteral("[dbo].[B]")).Rows, Named("dbo.B", 5).Rows);
        EXPECT_EQ(db.Tables.at(QStringLiteral("[dbo].[C]")).Rows, Named("dbo.C", 2).Rows);
        EXPECT_TRUE(db.Triggers.at(QStringLiteral("[dbo].[trgB]")));
        EXPECT_FALSE(db.Work.has_value());
        EXPECT_FALSE(scene.Db().InTransaction());
        for (const auto& r : scene.Db().Requests())
            EXPECT_FALSE(r.Sql.contains(QStringLiteral("[dbo].[C]"))) << r.Sql.toStdString();
    }

    static std::string Message(const std::function<void()>& run) {
        try {
            run();
        } catch (const OperationCanceledException& e) {
            return "cancelled: " + e.Message().toStdString();
        } catch (const VeilworkException& e) {
            return e.Message().toStdString();
        } catch (const std::exception& e) {
            return std::string("unexpected kind: ") + e.what();
        }
        return "no failure";
    }
};

TEST_F(Failures, ASqlErrorAtEveryStatementOfATableRollsItBack) {
    // The requests of dbo.B in a clean run: from its Begin to its Commit.
    std::vector<QString> sequence;
    int first = -1;
    {
        auto scene = Make();
        scene->Run(Three());
        const auto sent = scene->Sent();
        int begins = 0;
        for (size_t i = 0; i < sent.size(); ++i) {
            if (sent[i] == QStringLiteral("Begin") && ++begins == 2)
                first = int(i);
            if (first >= 0) {
                sequence.push_back(sent[i]);
                if (sent[i] == QStringLiteral("Commit"))
                    break;
            }
        }
    }
    ASSERT_GE(first, 0);
    ASSERT_GE(sequence.size(), 16u);  // triggers, update, work table, three reads, two loads, write-back, commit

    // Each statement fails once with the transaction left open to the client's
    // rollback, and once rolled back by the server itself (XACT_ABORT).
    for (size_t at = 0; at < sequence.size(); ++at) {
        for (bool serverRollsBack : {false, true}) {
            if (at == 0 && serverRollsBack)
                continue;  // no transaction yet
            SCOPED_TRACE(sequence[at].toStdString() + (serverRollsBack ? " (rolled back by the server)" : ""));
            auto scene = Make();
            // Requests count from the run's settings statement, as the log does.
            scene->Db().Inject(
                [&, target = first + int(at)](const Peer::Request&, int index) -> std::optional<Peer::Reply> {
                    if (index != target)
                        return std::nullopt;
                    return serverRollsBack ? Server::Abort(QStringLiteral("Injected failure."))
                                           : Peer::Reply().Error(50000, QStringLiteral("Injected failure."));
                });
            const std::string message = Message([&] { scene->Run(Three()); });
            EXPECT_EQ(message,
                      "Scrambling dbo.B failed: Injected failure. dbo.B was left as it was. 1 table was scrambled "
                      "before it: dbo.A.");
            ExpectBLeftAsItWas(*scene);
        }
    }
}

TEST_F(Failures, ALostConnectionInsideATableIsReportedTheSameWay) {
    auto scene = Make();
    scene->Db().Inject([](const Peer::Request& r, int) -> std::optional<Peer::Reply> {
        if (r.Sql.startsWith(QStringLiteral("UPDATE t SET")))
            return Peer::Reply().Disconnect();
        return std::nullopt;
    });
    const std::string message = Message([&] { scene->Run(Three()); });
    EXPECT_EQ(message.rfind("Scrambling dbo.B failed: ", 0), 0u) << message;
    EXPECT_NE(message.find(" dbo.B was left as it was. 1 table was scrambled before it: dbo.A."), std::string::npos)
        << message;
    ExpectBLeftAsItWas(*scene);
}

TEST_F(Failures, ABatchThatStartsAtTheLastKeyAgainFailsTheTable) {
    auto scene = Make();
    int reads = 0;
    scene->Db().Inject([&](const Peer::Request& r, int) -> std::optional<Peer::Reply> {
        if (!r.Sql.startsWith(QStringLiteral("SELECT TOP (@rows) [Id], [Email], [Phone] FROM [dbo].[B]")) ||
            ++reads != 2)
            return std::nullopt;
        // The server repeats the first batch's last row.
        Peer::ResultSet again;
        again.Columns = {ColumnOf(QStringLiteral("Id"), QStringLiteral("int"), false, true),
                         ColumnOf(QStringLiteral("Email"), QStringLiteral("nvarchar(200)")),
                         ColumnOf(QStringLiteral("Phone"), QStringLiteral("varchar(30)"))};
        again.Rows = {{int32_t(30), QStringLiteral("x@example.com"), DbNull{}}};
        return Peer::Reply().Rows(again);
    });
    const std::string message = Message([&] { scene->Run(Three()); });
    EXPECT_EQ(message,
              "The rows of dbo.B did not come back in key order (a row came at or before one already read), so "
              "Vantrel stopped rather than skip or repeat rows. Check the table's primary key and try again. dbo.B "
              "was left as it was. 1 table was scrambled before it: dbo.A.");
    ExpectBLeftAsItWas(*scene);
}

// dbo.B's first read (of three rows) answered with the given keys instead.
void AnswerFirstReadOfB(Scene& scene, std::vector<RowValue> keys) {
    scene.Db().Inject(
        [keys = std::move(keys), reads = 0](const Peer::Request& r, int) mutable -> std::optional<Peer::Reply> {
            if (!r.Sql.startsWith(QStringLiteral("SELECT TOP (@rows) [Id], [Email], [Phone] FROM [dbo].[B]")) ||
                ++reads != 1)
                return std::nullopt;
            Peer::ResultSet set;
            set.Columns = {ColumnOf(QStringLiteral("Id"), QStringLiteral("int")),
                           ColumnOf(QStringLiteral("Email"), QStringLiteral("nvarchar(200)")),
                           ColumnOf(QStringLiteral("Phone"), QStringLiteral("varchar(30)"))};
            for (const RowValue& key : keys)
                set.Rows.push_back({key, QStringLiteral("x@example.com"), DbNull{}});
            return Peer::Reply().Rows(set);
        });
}

TEST_F(Failures, RowsOutOfKeyOrderInsideABatchFailTheTable) {
    for (const auto& keys : {std::vector<RowValue>{int32_t(10), int32_t(20), int32_t(20)},
                             std::vector<RowValue>{int32_t(10), int32_t(30), int32_t(20)}}) {
        auto scene = Make();
        AnswerFirstReadOfB(*scene, keys);
        EXPECT_EQ(Message([&] { scene->Run(Three()); }),
                  "The rows of dbo.B did not come back in key order (a row came at or before one already read), so "
                  "Vantrel stopped rather than skip or repeat rows. Check the table's primary key and try again. "
                  "dbo.B was left as it was. 1 table was scrambled before it: dbo.A.");
        ExpectBLeftAsItWas(*scene);
    }
}

TEST_F(Failures, ARowWithoutAKeyValueFailsTheTable) {
    // A NULL last key would start the next read after NULL, which finds no row.
    auto scene = Make();
    AnswerFirstReadOfB(*scene, {int32_t(10), int32_t(20), DbNull{}});
    EXPECT_EQ(Message([&] { scene->Run(Three()); }),
              "The server sent a row of dbo.B without a value in its key column Id, so Vantrel stopped rather than "
              "skip rows. Check the table's primary key and try again. dbo.B was left as it was. 1 table was "
              "scrambled before it: dbo.A.");
    ExpectBLeftAsItWas(*scene);
}

TEST_F(Runner, TextKeysInAnotherCodePageThanTheDatabasesResumeInTheirOwn) {
    // A varchar key in a Japanese collation, in a database whose code page is
    // 1252: sent in the database's code page, the last key read would reach
    // the server as "??" and start every batch from the beginning again.
    TableSpec codes{
        QStringLiteral("dbo.Codes"),
        {{QStringLiteral("Code"), QStringLiteral("varchar(10)"), false, false, QStringLiteral("Japanese_CI_AS")},
         {QStringLiteral("Note"), QStringLiteral("nvarchar(20)")}},
        {QStringLiteral("Code")},
        {}};
    for (int i = 1; i <= 5; ++i)
        codes.Rows.push_back({QStringLiteral("\u6771%1").arg(i), QStringLiteral("note %1").arg(i)});
    Scene scene({codes});
    std::stop_source stop;
    int reports = 0;
    scene.OnStatus([&](const QString& text) {
        if (text.endsWith(QStringLiteral(" rows read")) && ++reports > 5)
            stop.request_stop();  // reading in circles
    });
    const auto options =
        Options({{QStringLiteral("dbo.Codes"), {{QStringLiteral("Note"), Rule(ScrambleRule::Mask)}}}}, 2);
    const auto done = scene.Run(options, stop.get_token());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].Rows, 5);

    std::vector<QString> starts;
    for (const auto& read : scene.Reads()) {
        if (const Peer::Parameter* k0 = Param(read, "@k0")) {
            EXPECT_EQ(k0->Type.CodePage, 932);
            starts.push_back(std::get<QString>(k0->Value));
        }
    }
    EXPECT_EQ(starts,
              (std::vector<QString>{QStringLiteral("\u67712"), QStringLiteral("\u67714"), QStringLiteral("\u67715")}));
    const auto after = scene.Committed(codes.Quoted());
    ASSERT_EQ(after.size(), 5u);
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i][0], codes.Rows[i][0]);
        EXPECT_NE(after[i][1], codes.Rows[i][1]);
    }
}

TEST_F(Failures, AWriteBackThatMissesRowsFailsTheTable) {
    auto scene = Make();
    scene->Db().Inject([](const Peer::Request& r, int) -> std::optional<Peer::Reply> {
        if (!r.Sql.startsWith(QStringLiteral("UPDATE t SET")) || !r.Sql.contains(QStringLiteral("[dbo].[B]")))
            return std::nullopt;
        // The join found only four of the five rows in the work table.
        Peer::ResultSet count;
        count.Columns = {ColumnOf(QString(), QStringLiteral("bigint"))};
        count.Rows = {{int64_t(4)}};
        return Peer::Reply().Rows(count);
    });
    EXPECT_EQ(Message([&] { scene->Run(Three()); }),
              "Vantrel read 5 rows of dbo.B but found only 4 of them again to write their new values, so it stopped "
              "rather than leave rows unchanged. Check that nothing else changes the table while it is scrambled, "
              "and try again. dbo.B was left as it was. 1 table was scrambled before it: dbo.A.");
    ExpectBLeftAsItWas(*scene);
}

TEST_F(Failures, AValueThatDoesNotConvertFailsTheTableWithoutTheValue) {
    TableSpec amounts{
        QStringLiteral("dbo.B"),
        {{QStringLiteral("Id"), QStringLiteral("int"), false}, {QStringLiteral("Amount"), QStringLiteral("int")}},
        {QStringLiteral("Id")},
        {{int32_t(1), int32_t(10)}}};
    Scene scene({Named("dbo.A", 2), amounts});
    scene.Db().Inject([&](const Peer::Request& r, int) -> std::optional<Peer::Reply> {
        if (!r.Sql.startsWith(QStringLiteral("SELECT TOP (@rows) [Id], [Amount] FROM [dbo].[B]")))
            return std::nullopt;
        // A value of another kind than the column's: text where a number belongs.
        Peer::ResultSet odd;
        odd.Columns = {ColumnOf(QStringLiteral("Id"), QStringLiteral("int"), false),
                       ColumnOf(QStringLiteral("Amount"), QStringLiteral("nvarchar(20)"))};
        odd.Rows = {{int32_t(1), QStringLiteral("secret-value")}};
        return Peer::Reply().Rows(odd);
    });
    auto options = Three();
    options.Tables = options.Tables.With(
        QStringLiteral("dbo.B"),
        *Options({{QStringLiteral("dbo.B"), {{QStringLiteral("Amount"), Rule(ScrambleRule::Noise)}}}})
             .Tables.Find(u"dbo.B"));
    options.Tables = options.Tables.Without(u"dbo.C");
    const std::string message = Message([&] { scene.Run(options); });
    EXPECT_EQ(message,
              "Scrambling dbo.B failed: A value is not in a form its column's type can read. dbo.B was left as it "
              "was. 1 table was scrambled before it: dbo.A.");
    EXPECT_EQ(message.find("secret-value"), std::string::npos);
    EXPECT_EQ(scene.Db().Committed().Tables.at(QStringLiteral("[dbo].[B]")).Rows, amounts.Rows);
}

TEST_F(Failures, ADuplicateKeyErrorLosesItsKeyValues) {
    auto scene = Make();
    scene->Db().Inject([](const Peer::Request& r, int) -> std::optional<Peer::Reply> {
        if (!r.Sql.startsWith(QStringLiteral("UPDATE t SET")) || !r.Sql.contains(QStringLiteral("[dbo].[B]")))
            return std::nullopt;
        return Server::Abort(QStringLiteral("Violation of PRIMARY KEY constraint 'PK'. Cannot insert duplicate key "
                                            "in object 'dbo.B'. The duplicate key value is (x@example.com)."),
                             2627);
    });
    const std::string message = Message([&] { scene->Run(Three()); });
    EXPECT_EQ(message,
              "Scrambling dbo.B failed: Violation of PRIMARY KEY constraint 'PK'. Cannot insert duplicate key in "
              "object 'dbo.B'. dbo.B was left as it was. 1 table was scrambled before it: dbo.A.");
    ExpectBLeftAsItWas(*scene);
}

TEST_F(Failures, AFailureInTheFirstTableChangesNothing) {
    auto scene = Make();
    scene->Db().Inject([](const Peer::Request& r, int) -> std::optional<Peer::Reply> {
        if (r.Sql.startsWith(QStringLiteral("UPDATE [dbo].[A]")))
            return Server::Abort(QStringLiteral("Injected failure."));
        return std::nullopt;
    });
    const std::string message = Message([&] { scene->Run(Three()); });
    EXPECT_EQ(message, "Scrambling dbo.A failed: Injected failure. dbo.A was left as it was. Nothing was changed.");
    EXPECT_EQ(scene->Db().Committed().Tables.at(QStringLiteral("[dbo].[A]")).Rows, Named("dbo.A", 2).Rows);
}

TEST_F(Failures, StoppingInTheMiddleOfATableRollsItBackAndStaysACancellation) {
    auto scene = Make();
    std::stop_source stop;
    scene->OnStatus([&](const QString& text) {
        if (text == QStringLiteral("Scrambling dbo.B: 3 rows read"))
            stop.request_stop();
    });
    const std::string message = Message([&] { scene->Run(Three(), stop.get_token()); });
    EXPECT_EQ(message, "cancelled: Stopped. dbo.B was left as it was. 1 table was scrambled before it: dbo.A.");
    ExpectBLeftAsItWas(*scene);
}

TEST_F(Failures, StoppingWhileTheCommitIsUnderwayCountsTheCommittedTable) {
    auto scene = Make();
    std::stop_source stop;
    int commits = 0;
    scene->Db().Inject([&](const Peer::Request& r, int) -> std::optional<Peer::Reply> {
        if (r.Kind != Peer::RequestKind::Transaction || r.Transaction != Peer::TransactionRequest::Commit ||
            ++commits != 2)
            return std::nullopt;
        // The server commits dbo.B; the user stops before its answer arrives.
        stop.request_stop();
        return Peer::Reply().CommitTransaction().Delay(std::chrono::milliseconds(200));
    });
    const std::string message = Message([&] { scene->Run(Three(), stop.get_token()); });
    EXPECT_EQ(message,
              "cancelled: Stopped. dbo.C was left as it was. 2 tables were scrambled before it: dbo.A, dbo.B.");
    const auto db = scene->Db().Committed();
    EXPECT_TRUE(Platform::IsNullOrAbsent(db.Tables.at(QStringLiteral("[dbo].[B]")).Rows[0][4]));
    EXPECT_EQ(db.Tables.at(QStringLiteral("[dbo].[C]")).Rows, Named("dbo.C", 2).Rows);
    EXPECT_TRUE(db.Triggers.at(QStringLiteral("[dbo].[trgB]")));
    EXPECT_FALSE(scene->Db().InTransaction());
}

TEST_F(Failures, ACommitOrRollbackSlowerThanTheCommandTimeOutIsWaitedFor) {
    // The connection's command time-out is 1 s; the server takes 2 s to end
    // dbo.B's transaction. A commit cut off by the time-out would leave the
    // table committed on the server yet reported as left as it was; a
    // rollback cut off would close the connection.
    enum class Ending { Commit, RollbackAfterError, RollbackAfterStop };
    struct Case {
        const char* name;
        Ending ending;
        const char* message;
    };
    const Case cases[] = {
        {"commit", Ending::Commit, "no failure"},
        {"rollback after an error", Ending::RollbackAfterError,
         "Scrambling dbo.B failed: Injected failure. dbo.B was left as it was. 1 table was scrambled before it: "
         "dbo.A."},
        {"rollback after a stop", Ending::RollbackAfterStop,
         "cancelled: Stopped. dbo.B was left as it was. 1 table was scrambled before it: dbo.A."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = Make();
        scene->ConnectWith(QStringLiteral(";Command Timeout=1"));
        std::stop_source stop;
        if (c.ending == Ending::RollbackAfterStop)
            scene->OnStatus([&](const QString& text) {
                if (text == QStringLiteral("Scrambling dbo.B: 3 rows read"))
                    stop.request_stop();
            });
        int commits = 0;
        scene->Db().Inject([&](const Peer::Request& r, int) -> std::optional<Peer::Reply> {
            const bool commit =
                r.Kind == Peer::RequestKind::Transaction && r.Transaction == Peer::TransactionRequest::Commit;
            const bool rollback =
                r.Kind == Peer::RequestKind::Transaction && r.Transaction == Peer::TransactionRequest::Rollback;
            if (c.ending == Ending::Commit && commit && ++commits == 2)
                return Peer::Reply().Delay(std::chrono::seconds(2)).CommitTransaction();
            if (c.ending == Ending::RollbackAfterError && r.Sql.startsWith(QStringLiteral("UPDATE [dbo].[B]")))
                return Peer::Reply().Error(50000, QStringLiteral("Injected failure."));
            if (c.ending != Ending::Commit && rollback)
                return Peer::Reply().Delay(std::chrono::seconds(2)).RollbackTransaction();
            return std::nullopt;
        });
        EXPECT_EQ(Message([&] { scene->Run(Three(), stop.get_token()); }), c.message);
        EXPECT_EQ(scene->Db().Tds().Attentions(), 0);
        EXPECT_TRUE(scene->Connection().IsOpen());
        if (c.ending == Ending::Commit) {
            const auto db = scene->Db().Committed();
            EXPECT_NE(db.Tables.at(QStringLiteral("[dbo].[B]")).Rows, Named("dbo.B", 5).Rows);
            EXPECT_NE(db.Tables.at(QStringLiteral("[dbo].[C]")).Rows, Named("dbo.C", 2).Rows);
            EXPECT_FALSE(scene->Db().InTransaction());
        } else {
            ExpectBLeftAsItWas(*scene);
        }
    }
}

// A failure inside a table that leaves the connection closed on the way (the
// rollback after it loses the connection) says the connection is unusable, on
// the failure path and the stop path alike, so that nothing goes on over it;
// with the rollback answered the connection stays open and usable.
TEST_F(Failures, AFailureSaysTheConnectionIsUnusableWhenItWasClosedOnTheWay) {
    enum class Cause { RefusedLoad, Stop };
    struct Case {
        const char* name;
        Cause cause;
        bool rollbackLost;
        const char* message;
    };
    const char* const failed =
        "Scrambling dbo.B failed: Injected failure. dbo.B was left as it was. 1 table was scrambled before it: "
        "dbo.A.";
    const char* const stopped = "cancelled: Stopped. dbo.B was left as it was. 1 table was scrambled before it: dbo.A.";
    const Case cases[] = {
        {"a refused bulk load, the rollback answered", Cause::RefusedLoad, false, failed},
        {"a refused bulk load, the connection lost at the rollback", Cause::RefusedLoad, true, failed},
        {"a stop, the rollback answered", Cause::Stop, false, stopped},
        {"a stop, the connection lost at the rollback", Cause::Stop, true, stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = Make();
        std::stop_source stop;
        if (c.cause == Cause::Stop)
            scene->OnStatus([&](const QString& text) {
                if (text == QStringLiteral("Scrambling dbo.B: 3 rows read"))
                    stop.request_stop();
            });
        scene->Db().Inject([&](const Peer::Request& r, int) -> std::optional<Peer::Reply> {
            if (c.cause == Cause::RefusedLoad && r.Kind == Peer::RequestKind::BulkLoad)
                return Peer::Reply().Error(4815, QStringLiteral("Injected failure."));
            if (c.rollbackLost && r.Kind == Peer::RequestKind::Transaction &&
                r.Transaction == Peer::TransactionRequest::Rollback)
                return Peer::Reply().Disconnect();
            return std::nullopt;
        });
        std::string message = "no failure";
        bool unusable = false;
        try {
            scene->Run(Three(), stop.get_token());
        } catch (const OperationCanceledException& e) {
            message = "cancelled: " + e.Message().toStdString();
            unusable = e.LeavesConnectionUnusable();
        } catch (const VeilworkException& e) {
            message = e.Message().toStdString();
            unusable = e.LeavesConnectionUnusable();
        }
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(unusable, c.rollbackLost);
        EXPECT_EQ(scene->Connection().IsOpen(), !c.rollbackLost);
        ExpectBLeftAsItWas(*scene);
    }
}

TEST_F(Failures, TheSettingsStatementsFailurePassesOnUnchanged) {
    auto scene = Make();
    scene->Db().Inject([](const Peer::Request& r, int) -> std::optional<Peer::Reply> {
        if (r.Sql.startsWith(QStringLiteral("SET XACT_ABORT")))
            return Peer::Reply().Error(229, QStringLiteral("Permission denied."), 14);
        return std::nullopt;
    });
    EXPECT_THROW(scene->Run(Three()), Platform::Tds::SqlException);
}

}  // namespace
}  // namespace Vantrel::Veilwork
