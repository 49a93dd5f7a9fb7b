// The engine's entry points over a SQL service that opens connections to the
// loopback server: preview texts, refusals before anything is touched, the
// scramble's summary and the backup.

#include "Fernlot/FillValues.h"
#include "Veilwork/ScrambleStatements.h"
#include "Veilwork/VeilworkException.h"
#include "Veilwork/VeilworkService.h"
#include "tests/Veilwork/ScrambleScene.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <atomic>

namespace Vantrel::Veilwork {
namespace {

using namespace Scenes;

// Opens connections to the scene's server and hands out its schema, counting both.
class SceneSql final : public Sql::ISqlService {
public:
    explicit SceneSql(Scene& scene) : scene_(scene) {}

    // This and the next two overrides return empty results and count nothing, so the counters
    // speak only for Open and ReadSchema.
    Platform::SharedList<Sql::SqlDatabaseInfo> GetAzureDatabases(const std::optional<QString>&,
                                                                 std::stop_token) override {
        return {};
    }
    Platform::SharedList<QString> GetServerDatabases(const Sql::SqlTarget&, std::stop_token) override { return {}; }
    Sql::SqlConnectionReport Test(const Sql::SqlTarget&, std::stop_token) override { return {}; }
    // The target is ignored: whatever server or database is named, the connection goes to the
    // scene's server. The count rises before the connection is made, so an attempt that throws is
    // counted too.
    std::unique_ptr<Platform::Tds::SqlConnection> Open(const Sql::SqlTarget&, std::stop_token) override {
        ++Opened;
        return scene_.Db().Open();
    }
    Sql::Schema::DatabaseSchema ReadSchema(const Sql::SqlTarget&, std::stop_token) override {
        ++SchemaReads;
        // A schema set by a test wins over the scene's. value_or evaluates its argument either
        // way, so scene_.Schema() is called on each read.
        return Schema.value_or(scene_.Schema());
    }

    int Opened = 0;
    int SchemaReads = 0;
    std::optional<Sql::Schema::DatabaseSchema> Schema;

private:
    // Held by reference, so the scene must outlive this object.
    Scene& scene_;
};

Sql::SqlTarget Target() {
    Sql::SqlTarget target;
    target.Server = QStringLiteral("localhost");
    // The blanks around the name are deliberate: the backup test expects "Shop" in the message,
    // the statement and the file name, which holds only if the service trims it.
    target.Database = QStringLiteral(" Shop ");
    return target;
}

// Returns the message of a VeilworkException. A call that does not throw gives "no failure", so a
// missing refusal shows up as a text mismatch; any other exception passes through and fails the
// test.
std::string MessageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const VeilworkException& e) {
        return e.Message().toStdString();
    }
    return "no failure";
}

// A null pointer becomes an absent value, which stands for NULL in a preview cell and differs from
// an empty string.
std::vector<std::optional<QString>> OptionalTexts(std::initializer_list<const char*> texts) {
    std::vector<std::optional<QString>> out;
    for (const char* t : texts)
        out.push_back(t ? std::optional<QString>(QString::fromUtf8(t)) : std::nullopt);
    return out;
}

// GoogleTest builds a new fixture for each test, so the counters start at 0 and no test sees
// another's rows.
class Service : public ::testing::Test {
protected:
    // Pins the process-wide default locale, so text formatted through it does not depend on the
    // machine running the tests.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The order of these three members matters: each one is built on the one before it, and
    // destruction runs in reverse.
    Scene scene_{{People(3)}};
    SceneSql sql_{scene_};
    VeilworkService service_{sql_};
};

TEST_F(Service, PreviewShowsKeysAndEachChangedColumnBeforeAndAfter) {
    const ScrambleOptions options = PeopleOptions(5000);
    const ScramblePlan plan = scene_.Plan(options);
    // The name is asked for in another case than the table has, yet the result must carry the
    // plan's spelling, dbo.People.
    const ScramblePreview preview =
        service_.Preview(Target(), plan, options, QStringLiteral("DBO.people"), 50, Now, {});
    EXPECT_EQ(sql_.Opened, 1);
    EXPECT_EQ(preview.Table, QStringLiteral("dbo.People"));
    EXPECT_EQ(preview.Key.Items(), std::vector<QString>{QStringLiteral("Id")});
    // Name is also a column of the table but does not change, so it is left out. The cells of
    // Before and After follow this same order.
    EXPECT_EQ(preview.Columns.Items(), (std::vector<QString>{QStringLiteral("Email"), QStringLiteral("Phone"),
                                                             QStringLiteral("Notes"), QStringLiteral("Status")}));
    EXPECT_TRUE(preview.Notes.empty());  // a seed: no note
    // Asserted rather than expected because rows 0 and 2 are indexed below. The limit of 50 is
    // above the three rows there are.
    ASSERT_EQ(preview.Rows.size(), 3u);

    // The new values are the value makers' with the options' seed; Notes shows
    // empty (NULL) and Status the fixed value.
    ScrambleValues values(*options.Seed, QStringLiteral("en"), Now);
    const auto perRow = ScrambleStatements::PerRow(*plan.Find(u"dbo.People"));
    const auto shown = [](const Platform::RowValue& v) { return Fernlot::FillValues::Display(v); };
    const ScramblePreviewRow& third = preview.Rows[2];
    EXPECT_EQ(third.Key.Items(), OptionalTexts({"30"}));
    EXPECT_EQ(third.Before.Items(), OptionalTexts({"person3@example.com", nullptr, "note 3", "new"}));
    // In column order: Email gets a made value, Phone was NULL and stays NULL, Notes is emptied to
    // NULL, and Status becomes "gone".
    EXPECT_EQ(third.After.Items(), (std::vector<std::optional<QString>>{
                                       shown(values.Scramble(perRow[0], QStringLiteral("person3@example.com"))),
                                       std::nullopt, std::nullopt, QStringLiteral("gone")}));
    // Phone is checked on the first row because the third has none to scramble.
    EXPECT_EQ(preview.Rows[0].After[1], shown(values.Scramble(perRow[1], QStringLiteral("+1 555 1001"))));
    // A preview writes nothing.
    EXPECT_EQ(scene_.Db().Committed().Tables.at(QStringLiteral("[dbo].[People]")).Rows, People(3).Rows);
}

TEST_F(Service, PreviewOfZeroRowsReadsOneAndWithoutSeedSaysSo) {
    ScrambleOptions options = PeopleOptions(5000);
    options.Seed.reset();
    // The row limit is 0, which the service raises to 1, both in the rows returned and in the
    // @rows parameter sent.
    const ScramblePreview preview =
        service_.Preview(Target(), scene_.Plan(options), options, QStringLiteral("dbo.People"), 0, Now, {});
    EXPECT_EQ(preview.Rows.size(), 1u);
    const auto reads = scene_.Reads();
    ASSERT_EQ(reads.size(), 1u);
    const auto* rows = Param(reads[0], "@rows");
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->Value == Platform::RowValue(int32_t(1)));
    EXPECT_EQ(reads[0].TransactionDescriptor, 0u);  // outside any transaction
    EXPECT_EQ(preview.Notes.Items(),
              std::vector<QString>{QStringLiteral(
                  "With no seed, every run makes other values, so a scramble will not match these exactly.")});
}

TEST_F(Service, PreviewOfAKeptOrUnplannedTable) {
    // With each column set to Keep the table is still in the plan, so the preview answers with its
    // key and a note, without needing a connection.
    std::vector<std::pair<QString, ColumnScramble>> keepAll;
    for (const char* c : {"Email", "Phone", "Name", "Notes", "Status"})
        keepAll.emplace_back(QString::fromLatin1(c), Rule(ScrambleRule::Keep));
    const ScrambleOptions kept = Options({{QStringLiteral("dbo.People"), keepAll}});
    const ScramblePreview preview =
        service_.Preview(Target(), scene_.Plan(kept), kept, QStringLiteral("dbo.People"), 50, Now, {});
    EXPECT_EQ(sql_.Opened, 0);
    EXPECT_TRUE(preview.Rows.empty());
    EXPECT_TRUE(preview.Columns.empty());
    EXPECT_EQ(preview.Key.Items(), std::vector<QString>{QStringLiteral("Id")});
    EXPECT_EQ(preview.Notes.Items(), std::vector<QString>{QStringLiteral("Nothing in dbo.People changes.")});

    // A table the plan does not hold is refused with an exception, unlike a kept one, and again
    // before connecting.
    EXPECT_EQ(MessageOf([&] {
                  service_.Preview(Target(), scene_.Plan(kept), kept, QStringLiteral("dbo.Gone"), 50, Now, {});
              }),
              "dbo.Gone is not being scrambled.");
    EXPECT_EQ(sql_.Opened, 0);
}

TEST_F(Service, ScrambleReadsTheSchemaAfreshAndSummarisesTheRun) {
    std::vector<QString> statuses;
    // Two rows are changed at a time, so three rows take a batch of 2 and one of 1; the summary
    // must still add up to 3. No plan or schema is passed in, hence the one schema read.
    const ScrambleSummary summary =
        service_.Scramble(Target(), PeopleOptions(2), Now, [&](const QString& s) { statuses.push_back(s); }, {});
    EXPECT_EQ(sql_.SchemaReads, 1);
    EXPECT_EQ(sql_.Opened, 1);
    ASSERT_EQ(summary.Tables.size(), 1u);
    EXPECT_EQ(summary.Tables[0].Table, QStringLiteral("dbo.People"));
    EXPECT_EQ(summary.Rows(), 3);
    EXPECT_FALSE(summary.Backup);
    EXPECT_EQ(statuses.back(), QStringLiteral("Writing dbo.People"));
    // An absent backup prints as nothing between "Backup = " and the comma.
    EXPECT_TRUE(
        summary.ToString().startsWith(QStringLiteral("ScrambleSummary { Tables = [ ScrambledTable { Table = "
                                                     "dbo.People, Rows = 3, Columns = [ Email, Phone, Notes, "
                                                     "Status ], Notes = [ ] } ], Backup = , Rows = 3 }")))
        << summary.ToString().toStdString();
}

TEST_F(Service, RefusalsComeBeforeAnyConnectionIsOpened) {
    // Two problems, joined by one blank.
    ScrambleOptions problems = PeopleOptions(0);
    // With returns a changed copy, so the result has to be assigned back.
    problems.Tables = problems.Tables.With(QStringLiteral("dbo.Gone"), std::nullopt);
    // The status callback is empty here, as in the other refused runs below.
    const std::string both = MessageOf([&] { service_.Scramble(Target(), problems, Now, nullptr, {}); });
    EXPECT_EQ(both, "The rows changed at a time must be 1 or more. dbo.Gone is not in the database.");
    // Nothing ticked.
    EXPECT_EQ(MessageOf([&] { service_.Scramble(Target(), ScrambleOptions{}, Now, nullptr, {}); }),
              "Nothing changes. Tick the tables to scramble, and choose how their columns change.");
    // A locale without data, before planning.
    ScrambleOptions klingon = PeopleOptions(10);
    klingon.Locale = QStringLiteral("tlh");
    EXPECT_EQ(MessageOf([&] { service_.Scramble(Target(), klingon, Now, nullptr, {}); }),
              "Veilwork can not make names and addresses in tlh. Use a language such as en, en_GB, de or fr.");
    // Covers all the refusals above. Schema reads are not checked, since finding that dbo.Gone is
    // missing takes the schema.
    EXPECT_EQ(sql_.Opened, 0);
    EXPECT_TRUE(scene_.Db().Requests().empty());
}

TEST_F(Service, SeedIsTheOptionsOrFreshEachTime) {
    ScrambleOptions options;
    options.Seed = 77;
    EXPECT_EQ(VeilworkService::Seed(options), 77);
    options.Seed.reset();
    const int32_t a = VeilworkService::Seed(options);
    const int32_t b = VeilworkService::Seed(options);
    EXPECT_GE(a, 0);
    // The upper bound is one below the largest 32-bit signed integer.
    EXPECT_LE(a, 2147483646);
    EXPECT_NE(a, b);
}

TEST_F(Service, BackUpWhereTheServerAllowsIt) {
    Sql::Schema::DatabaseSchema azure = scene_.Schema();
    // Engine edition 5 is Azure SQL Database. The service decides from the schema it is handed, so
    // it can refuse without asking the server.
    azure.ServerInfo = Fixture::Server(5);
    EXPECT_EQ(MessageOf([&] { service_.BackUp(Target(), azure, {}, {}); }),
              "Shop is on Azure SQL, which keeps its own point-in-time backups, so Vantrel does not back it up.");
    EXPECT_EQ(sql_.Opened, 0);

    // Answers the two statements a backup sends, the default folder query and the backup itself;
    // for other requests it returns nullopt and gives no reply of its own.
    scene_.Db().Inject([](const Peer::Request& r, int) -> std::optional<Peer::Reply> {
        if (r.Sql.startsWith(QStringLiteral("SELECT CAST(SERVERPROPERTY('InstanceDefaultBackupPath')"))) {
            Peer::ResultSet folder;
            folder.Columns = {ColumnOf(QString(), QStringLiteral("nvarchar(4000)"))};
            folder.Rows = {{QStringLiteral("/var/opt/mssql/backup")}};
            return Peer::Reply().Rows(folder);
        }
        // The prefix matches only if the name is trimmed and bracketed.
        if (r.Sql.startsWith(QStringLiteral("BACKUP DATABASE [Shop]")))
            return Peer::Reply();
        return std::nullopt;
    });
    Sql::Schema::DatabaseSchema boxed = scene_.Schema();
    boxed.ServerInfo = Fixture::Server(3);
    const Platform::DateTimeOffset when(Platform::DateTime(2026, 5, 1, 9, 30, 0), Platform::TimeSpan(0));
    // The file name joins the server's folder, the database name and the given time, with each
    // part padded to two digits: month 5, day 1 and hour 9 become 05, 01 and 09.
    EXPECT_EQ(service_.BackUp(Target(), boxed, when, {}),
              QStringLiteral("/var/opt/mssql/backup/Shop-20260501-093000.bak"));
    // The folder query and the backup share one connection; the earlier refusal added none.
    EXPECT_EQ(sql_.Opened, 1);
}

}  // namespace
}  // namespace Vantrel::Veilwork
