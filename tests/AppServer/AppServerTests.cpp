// The application's loopback server through the real client and SQL service:
// sign-in, the connection test, the database list, the schema read of the
// Sales fixture, what the planner makes of it, backups, slowness and reading
// the data back.

#include "tests/AppServer/AppServerScene.h"

#include "Platform/Tds/SqlCommand.h"
#include "Platform/Tds/SqlErrors.h"
#include "Platform/Types/VantrelException.h"
#include "Sql/Schema/SchemaReader.h"
#include "Sql/SqlPasswordRequiredException.h"
#include "Veilwork/ScramblePlanner.h"
#include "Veilwork/VeilworkException.h"

#include <gmock/gmock.h>

#include <stop_token>
#include <thread>

namespace Vantrel::Testing::Scramble {
namespace {

using namespace std::chrono_literals;
using Sql::Schema::DatabaseSchema;
using Sql::Schema::TableInfo;

// ---- Sign-in, connection test and database list

TEST_F(AppServerScene, TheConnectionTestReportsTheServerTheLoginAndTheDatabase) {
    const Sql::SqlConnectionReport report = sql_.Test(Target(QStringLiteral(" sales ")), {});
    EXPECT_EQ(report.Server, server_.Address());
    EXPECT_EQ(report.Database, u"Sales");
    EXPECT_EQ(report.Login, AppServer::Login);
    EXPECT_EQ(report.ProductVersion, u"16.0.4135.4");
    EXPECT_EQ(report.Edition, u"Developer Edition (64-bit)");
    const auto logins = server_.Tds().Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(logins[0].Accepted);
    EXPECT_TRUE(logins[0].Encrypted);
}

TEST_F(AppServerScene, TheDatabaseListComesFromMasterInNameOrder) {
    const auto names = sql_.GetServerDatabases(Target(QStringLiteral("anything")), {});
    EXPECT_EQ(
        std::vector<QString>(names.begin(), names.end()),
        (std::vector<QString>{QStringLiteral("Inventory"), QStringLiteral("Reporting"), QStringLiteral("Sales")}));
    EXPECT_EQ(server_.Tds().Logins().at(0).Database, u"master");
}

TEST_F(AppServerScene, AWrongPasswordIsRefusedAsSqlServerRefusesIt) {
    passwords_->Set(server_.Address(), AppServer::Login, QStringLiteral("not-the-password"), false);
    try {
        sql_.Test(Target(), {});
        FAIL() << "signed in";
    } catch (const Sql::SqlPasswordRequiredException& e) {
        EXPECT_TRUE(e.Refused());
        ASSERT_TRUE(e.nested_ptr());
        try {
            std::rethrow_exception(e.nested_ptr());
        } catch (const Platform::Tds::SqlException& refusal) {
            EXPECT_EQ(refusal.Number(), 18456);
            EXPECT_EQ(refusal.Message(), u"Login failed for user 'veilwork'.");
        }
    }
    EXPECT_FALSE(passwords_->Get(server_.Address(), AppServer::Login)) << "a refused password is forgotten";
    EXPECT_FALSE(server_.Tds().Logins().at(0).Accepted);
}

TEST_F(AppServerScene, ADatabaseTheServerDoesNotHoldIsRefusedAtSignIn) {
    try {
        sql_.Test(Target(QStringLiteral("Payroll")), {});
        FAIL() << "signed in";
    } catch (const Platform::Tds::SqlException& e) {
        EXPECT_EQ(e.Number(), 4060);
        EXPECT_EQ(e.Message(), u"Cannot open database \"Payroll\" requested by the login. The login failed.");
    }
}

// ---- The schema read

const TableInfo& Named(const DatabaseSchema& schema, const QString& fullName) {
    for (const TableInfo& table : schema.Tables)
        if (table.FullName() == fullName)
            return table;
    throw std::out_of_range("no table " + fullName.toStdString());
}

TEST_F(AppServerScene, TheSchemaReadGivesExactlyTheFixturesTablesWithTheirRowCounts) {
    const DatabaseSchema schema = sql_.ReadSchema(Target(), {});
    EXPECT_EQ(schema.Database, u"Sales");
    EXPECT_EQ(schema.Properties.Description, u"The shop's sales, a copy for tests.");
    ASSERT_TRUE(schema.ServerInfo);
    EXPECT_EQ(schema.ServerInfo->EngineEdition, 3);

    const DatabaseSpec sales = Sales::Database();
    ASSERT_EQ(schema.Tables.size(), sales.Tables.size());
    for (const TableSpec& spec : sales.Tables) {
        SCOPED_TRACE(S(spec.FullName));
        const TableInfo& read = Named(schema, spec.FullName);
        const TableInfo expected = spec.Info();
        EXPECT_EQ(read.Description, expected.Description);
        EXPECT_EQ(read.IsMemoryOptimized, expected.IsMemoryOptimized);
        ASSERT_EQ(read.Columns.size(), expected.Columns.size());
        for (size_t i = 0; i < read.Columns.size(); ++i) {
            SCOPED_TRACE(S(expected.Columns[i].Name));
            EXPECT_EQ(read.Columns[i].Name, expected.Columns[i].Name);
            EXPECT_EQ(read.Columns[i].Type, expected.Columns[i].Type);
            EXPECT_EQ(read.Columns[i].BaseType, expected.Columns[i].Type);
            EXPECT_EQ(read.Columns[i].Nullable, expected.Columns[i].Nullable);
            EXPECT_EQ(read.Columns[i].IsIdentity, expected.Columns[i].IsIdentity);
            EXPECT_EQ(read.Columns[i].Description, expected.Columns[i].Description);
        }
        const auto key = read.PrimaryKey();
        ASSERT_EQ(key.has_value(), !spec.Key.isEmpty());
        if (key) {
            QStringList columns;
            for (const auto& column : key->KeyColumns())
                columns << column.Name;
            EXPECT_EQ(columns, spec.Key);
        }
        ASSERT_EQ(read.ForeignKeys.size(), spec.ForeignKeys.size());
        for (size_t i = 0; i < spec.ForeignKeys.size(); ++i) {
            EXPECT_EQ(read.ForeignKeys[i].Name, spec.ForeignKeys[i].Name);
            EXPECT_EQ(read.ForeignKeys[i].ReferencedFullName(), spec.ForeignKeys[i].Referenced);
        }
        ASSERT_EQ(read.Space.has_value(), !spec.MemoryOptimized);
        if (read.Space) {
            EXPECT_EQ(read.Space->Rows, int64_t(spec.Rows.size()));
        }
    }
}

TEST_F(AppServerScene, TheOtherDatabasesReadAsTheyAreHeld) {
    const DatabaseSchema inventory = sql_.ReadSchema(Target(QStringLiteral("Inventory")), {});
    ASSERT_EQ(inventory.Tables.size(), 1u);
    EXPECT_EQ(inventory.Tables[0].FullName(), u"dbo.Product");
    EXPECT_EQ(inventory.Tables[0].Columns[3].Type, u"money");
    EXPECT_EQ(inventory.Tables[0].Space->Rows, 25);
    EXPECT_TRUE(sql_.ReadSchema(Target(QStringLiteral("Reporting")), {}).Tables.empty());
}

TEST_F(AppServerScene, RowCountsFollowTheCommittedData) {
    const TableSpec orders = Sales::Orders();
    Table fewer = orders.Data();
    fewer.Rows.resize(4);
    server_.Data(QStringLiteral("Sales")).Put(orders.Quoted(), fewer);
    EXPECT_EQ(Named(sql_.ReadSchema(Target(), {}), orders.FullName).Space->Rows, 4);
}

// ---- What the planner makes of the Sales database

struct PlanCase {
    const char* Name;
    Veilwork::ScrambleOptions Options;
    size_t Tables;
    size_t Changed;
    std::vector<QString> Skipped;
    std::vector<QString> Suggested;
};

TEST_F(AppServerScene, TheSalesPlanSuggestsPersonLeavesTheMemoryTableOutAndChangesTwelveColumns) {
    const DatabaseSchema schema = sql_.ReadSchema(Target(), {});
    const QString personal = QStringLiteral("dbo.Person");
    const QString leftOut = QStringLiteral("dbo.SessionCache");
    auto withPerson = [](QStringList tables) { return Sales::Ticking(tables << QStringLiteral("dbo.Person")); };
    const PlanCase cases[] = {
        {"as stored", Sales::Options(), 2, 7, {leftOut}, {personal}},
        {"suggestion taken",
         withPerson({QStringLiteral("dbo.Customer"), QStringLiteral("dbo.Orders"), leftOut}),
         3,
         12,
         {leftOut},
         {}},
        {"without the left-out table", Sales::Options(false), 2, 7, {}, {personal}},
        {"the three personal tables", Sales::Personal(), 3, 12, {}, {}},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const Veilwork::ScramblePlan plan = Veilwork::ScramblePlanner::Plan(schema, c.Options, Now);
        EXPECT_TRUE(plan.Problems.empty());
        EXPECT_EQ(plan.Tables.size(), c.Tables);
        size_t changed = 0;
        for (const auto& table : plan.Tables)
            changed += table.Changed().size();
        EXPECT_EQ(changed, c.Changed);
        std::vector<QString> skipped;
        for (const auto& table : plan.Skipped)
            skipped.push_back(table.Table);
        EXPECT_EQ(skipped, c.Skipped);
        EXPECT_EQ(std::vector<QString>(plan.Suggested.begin(), plan.Suggested.end()), c.Suggested);
    }

    std::map<QString, QStringList> changed;
    for (const auto& table : Veilwork::ScramblePlanner::Plan(schema, Sales::Personal(), Now).Tables)
        for (const auto& column : table.Changed())
            changed[table.FullName()] << column.Name() + u' ' + Veilwork::ScramblePlanner::Rule(column.Rule);
    const std::map<QString, QStringList> expected{
        {QStringLiteral("dbo.Customer"),
         {QStringLiteral("FirstName Fake"), QStringLiteral("LastName Fake"), QStringLiteral("Email Fake"),
          QStringLiteral("Phone Fake"), QStringLiteral("BirthDate Date shift")}},
        {QStringLiteral("dbo.Orders"), {QStringLiteral("ShipStreet Fake"), QStringLiteral("ShipPostcode Fake")}},
        {QStringLiteral("dbo.Person"),
         {QStringLiteral("FullName Fake"), QStringLiteral("Email Fake"), QStringLiteral("Phone Fake"),
          QStringLiteral("Street Fake"), QStringLiteral("Postcode Fake")}},
    };
    EXPECT_EQ(changed, expected);
}

// ---- Preview

TEST_F(AppServerScene, APreviewReadsTheFirstFiftyRowsInKeyOrderAndWritesNothing) {
    const Veilwork::ScrambleOptions options = Sales::Personal();
    const Veilwork::ScramblePlan plan = Veilwork::ScramblePlanner::Plan(sql_.ReadSchema(Target(), {}), options, Now);
    const Veilwork::ScramblePreview preview =
        veilwork_.Preview(Target(), plan, options, QStringLiteral("dbo.Customer"), 50, Now, {});
    EXPECT_EQ(std::vector<QString>(preview.Columns.begin(), preview.Columns.end()),
              (std::vector<QString>{QStringLiteral("FirstName"), QStringLiteral("LastName"), QStringLiteral("Email"),
                                    QStringLiteral("Phone"), QStringLiteral("BirthDate")}));
    ASSERT_EQ(preview.Rows.size(), 50u);
    const TableSpec customer = Sales::Customer();
    for (size_t i = 0; i < preview.Rows.size(); ++i) {
        EXPECT_EQ(preview.Rows[i].Key[0], QString::number(i + 1));
        EXPECT_EQ(preview.Rows[i].Before[0], std::get<QString>(customer.Rows[i][1]));
        EXPECT_NE(preview.Rows[i].After[0], preview.Rows[i].Before[0]);
    }
    EXPECT_EQ(server_.Rows(QStringLiteral("Sales"), customer.FullName), NullsAsDbNull(customer.Rows));
}

// ---- Backup

TEST_F(AppServerScene, ABackupIsRecordedWhereTheServerWasToldToWriteIt) {
    const DatabaseSchema schema = sql_.ReadSchema(Target(), {});
    const Platform::DateTimeOffset at(Platform::DateTime(2026, 5, 1, 10, 20, 30), Platform::TimeSpan());
    const QString path = veilwork_.BackUp(Target(), schema, at, {});
    EXPECT_EQ(path, u"/var/opt/mssql/data/Sales-20260501-102030.bak");
    const auto backups = server_.Backups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].Database, u"Sales");
    EXPECT_EQ(backups[0].File, path);
}

TEST_F(AppServerScene, AFailingBackupGivesTheServersWordsAndRecordsNothing) {
    server_.Inject([](const Peer::Request& request, int) -> std::optional<Peer::Reply> {
        if (request.Sql.startsWith(QStringLiteral("BACKUP DATABASE")))
            return AppServer::BackupFailure(std::get<QString>(*ParameterOf(request, QStringLiteral("@file"))));
        return std::nullopt;
    });
    const Platform::DateTimeOffset at(Platform::DateTime(2026, 5, 1), Platform::TimeSpan());
    try {
        veilwork_.BackUp(Target(), sql_.ReadSchema(Target(), {}), at, {});
        FAIL() << "backed up";
    } catch (const Platform::Tds::SqlException& e) {
        EXPECT_EQ(e.Number(), 3201);
        EXPECT_THAT(S(e.Message()), testing::HasSubstr("Cannot open backup device '/var/opt/mssql/data/Sales-"));
    }
    EXPECT_TRUE(server_.Backups().empty());
}

// ---- Slowness

TEST_F(AppServerScene, ASlowRequestCanBeStoppedWhileTheServerWaits) {
    server_.SetDelay([](const Peer::Request& request) -> std::chrono::milliseconds {
        return request.Sql == Sql::Schema::SchemaReader::CatalogBatch() ? 10min : 0min;
    });
    std::stop_source stop;
    std::jthread stopper([&] {
        server_.Tds().WaitForRequests(2, 30s);  // the server batch, then the catalog batch
        stop.request_stop();
    });
    EXPECT_THROW(sql_.ReadSchema(Target(), stop.get_token()), OperationCanceledException);
    EXPECT_EQ(server_.Tds().Attentions(), 1);
}

TEST_F(AppServerScene, AnInjectedFailureAnswersInsteadOfTheStatement) {
    server_.Inject([](const Peer::Request& request, int) -> std::optional<Peer::Reply> {
        if (request.Sql == Sql::Schema::SchemaReader::CatalogBatch())
            return Peer::Reply().Error(229, QStringLiteral("The SELECT permission was denied on the object 'tables'."));
        return std::nullopt;
    });
    EXPECT_THROW(sql_.ReadSchema(Target(), {}), Platform::Tds::SqlException);
}

// ---- Reading the data back

TEST_F(AppServerScene, EveryTableReadsBackThroughTheClientAsItIsHeld) {
    const auto connection = server_.Open(QStringLiteral("Sales"));
    for (const TableSpec& table : Sales::Database().Tables) {
        SCOPED_TRACE(S(table.FullName));
        const std::vector<Row> read = ReadRows(*connection, table);
        EXPECT_EQ(read, server_.Rows(QStringLiteral("Sales"), table.FullName));
        EXPECT_EQ(read.size(), table.Rows.size());
    }
    Platform::Tds::SqlCommand unknown(*connection, QStringLiteral("SELECT name FROM sys.objects;"));
    try {
        unknown.ExecuteNonQuery({});
        FAIL() << "ran";
    } catch (const Platform::Tds::SqlException& e) {
        EXPECT_EQ(e.Message(), u"The test server does not know the statement: SELECT name FROM sys.objects;");
    }
}

}  // namespace
}  // namespace Vantrel::Testing::Scramble
