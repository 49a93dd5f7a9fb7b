// The SQL service against a real SQL Server, when VANTREL_TEST_SQLSERVER names
// one as "server;login;password" (";trust" added to accept its certificate
// without checking it). The test makes a database of its own, reads its
// schema, backs it up where the server allows it and drops it again.
// Skipped otherwise.

#include "Platform/Tds/SqlCommand.h"
#include "Sql/Schema/SchemaReader.h"
#include "Sql/Schema/TableScript.h"
#include "Sql/SqlBackup.h"
#include "Sql/SqlService.h"
#include "tests/Sql/SqlFakes.h"
#include "tests/Sql/SqlTestSupport.h"
#include "tests/support/ScratchDatabase.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace Vantrel::Testing::Sql {
namespace {

using Platform::Tds::SqlCommand;
using Vantrel::Sql::SqlPasswords;
using Vantrel::Sql::SqlService;
using Vantrel::Sql::SqlSignIn;
using Vantrel::Sql::SqlTarget;

// The server named by VANTREL_TEST_SQLSERVER, or none.
std::optional<SqlTarget> RealServer(SqlPasswords& passwords) {
    const auto server = Testing::RealServer::FromEnvironment();
    if (!server)
        return std::nullopt;
    SqlTarget target{server->Server, QStringLiteral("master"), SqlSignIn::SqlLogin, server->Trust, server->Login};
    passwords.Set(target.Server, server->Login, server->Password, false);
    return target;
}

void Execute(Platform::Tds::SqlConnection& connection, const QString& sql) {
    SqlCommand command(connection, sql);
    command.ExecuteNonQuery({});
}

// A database of the test's own on the server, made with the target's login
// and dropped again at the end, with a target that reaches it.
class TestDatabase {
public:
    TestDatabase(SqlService& service, const SqlTarget& master)
            : database_([&service, master] { return service.Open(master, {}); }, QStringLiteral("VantrelTest")),
              target_(master) {
        target_.Database = database_.Name();
    }

    const QString& Name() const { return database_.Name(); }
    // The target of the test's database, with the same login.
    const SqlTarget& Target() const { return target_; }

private:
    ScratchDatabase database_;
    SqlTarget target_;
};

// Every name quoted: a name that is a reserved word stops a statement that
// writes it bare.
const QStringList SchemaStatements = {
    QStringLiteral("CREATE SCHEMA [sales]"),
    QStringLiteral("CREATE TYPE [dbo].[Phone] FROM varchar(20) NULL"),
    QStringLiteral("CREATE SEQUENCE [sales].[TicketNo] AS int START WITH 1 INCREMENT BY 5 NO CACHE"),
    QStringLiteral("CREATE TABLE [dbo].[Customer] ([Id] int IDENTITY(1,1) CONSTRAINT [PK_Customer] PRIMARY KEY, "
                   "[FirstName] nvarchar(50) NOT NULL, [LastName] nvarchar(50) NOT NULL, "
                   "[FullName] AS ([FirstName] + N' ' + [LastName]) PERSISTED, [Phone] [dbo].[Phone], "
                   "[Email] nvarchar(200) NOT NULL CONSTRAINT [UQ_Customer_Email] UNIQUE, "
                   "[Notes] nvarchar(max) SPARSE NULL, [Balance] decimal(18,2) NOT NULL CONSTRAINT "
                   "[DF_Customer_Balance] DEFAULT (0) CONSTRAINT [CK_Customer_Balance] CHECK ([Balance] >= 0))"),
    QStringLiteral("CREATE INDEX [IX_Customer_Name] ON [dbo].[Customer] ([LastName], [FirstName] DESC) INCLUDE "
                   "([Email])"),
    QStringLiteral("CREATE TABLE [sales].[Order] ([Id] int IDENTITY(100,1) CONSTRAINT [PK_Order] PRIMARY KEY, "
                   "[CustomerId] int NOT NULL CONSTRAINT [FK_Order_Customer] REFERENCES [dbo].[Customer] ([Id]) ON "
                   "DELETE CASCADE, [Total] decimal(18,2) NOT NULL)"),
    QStringLiteral("CREATE VIEW [dbo].[ActiveCustomers] AS SELECT [Id], [Email] FROM [dbo].[Customer]"),
    QStringLiteral("CREATE PROCEDURE [dbo].[GetCustomer] @Id int AS SELECT * FROM [dbo].[Customer] WHERE [Id] = @Id"),
    QStringLiteral("CREATE TRIGGER [dbo].[trg_Order] ON [sales].[Order] AFTER INSERT, UPDATE AS SET NOCOUNT ON"),
    QStringLiteral("EXEC [sys].[sp_addextendedproperty] N'MS_Description', N'People who buy from us.', N'SCHEMA', "
                   "N'dbo', N'TABLE', N'Customer'"),
};

// Each test skips without a server; otherwise it has the server's master
// database as a target and a service over a password cache that knows the login.
class SqlRealServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("VANTREL_TEST_SQLSERVER"))
            GTEST_SKIP() << "VANTREL_TEST_SQLSERVER is not set";
        master_ = RealServer(*passwords_);
        ASSERT_TRUE(master_) << "VANTREL_TEST_SQLSERVER must be server;login;password";
    }

    std::shared_ptr<SqlPasswords> passwords_ = std::make_shared<SqlPasswords>(std::make_shared<MemorySecretStore>());
    std::optional<SqlTarget> master_;
    SqlService service_{{}, passwords_};
};

TEST_F(SqlRealServer, ReadsTheSchemaOfADatabaseItMadeAndBacksItUp) {
    const TestDatabase database(service_, *master_);
    const QString& name = database.Name();
    const SqlTarget& target = database.Target();
    {
        auto connection = service_.Open(target, {});
        for (const QString& statement : SchemaStatements)
            Execute(*connection, statement);
    }

    const auto schema = service_.ReadSchema(target, {});
    EXPECT_EQ(schema.Database, name);
    ASSERT_TRUE(schema.ServerInfo);
    EXPECT_FALSE(schema.ServerInfo->ProductVersion.isEmpty());
    ASSERT_EQ(schema.Tables.size(), 2u);
    const auto& customer = schema.Tables[0];
    EXPECT_EQ(customer.FullName(), u"dbo.Customer");
    EXPECT_EQ(customer.Description, u"People who buy from us.");
    ASSERT_EQ(customer.Columns.size(), 8u);
    EXPECT_TRUE(customer.Columns[0].IsIdentity);
    EXPECT_EQ(customer.Columns[1].Type, u"nvarchar(50)");
    EXPECT_EQ(customer.Columns[3].Computed.has_value(), true);
    EXPECT_TRUE(customer.Columns[3].IsPersisted);
    EXPECT_EQ(customer.Columns[4].Type, u"dbo.Phone");
    EXPECT_EQ(customer.Columns[4].BaseType, u"varchar(20)");
    EXPECT_TRUE(customer.Columns[6].IsSparse);
    EXPECT_EQ(customer.Columns[7].Type, u"decimal(18,2)");
    EXPECT_EQ(customer.Columns[7].DefaultName, u"DF_Customer_Balance");
    ASSERT_TRUE(customer.PrimaryKey());
    EXPECT_EQ(customer.PrimaryKey()->Name, u"PK_Customer");
    EXPECT_EQ(customer.Indexes.size(), 3u);
    EXPECT_EQ(customer.CheckConstraints.size(), 1u);
    const auto& order = schema.Tables[1];
    EXPECT_EQ(order.FullName(), u"sales.Order");
    ASSERT_EQ(order.ForeignKeys.size(), 1u);
    EXPECT_EQ(order.ForeignKeys[0].ReferencedFullName(), u"dbo.Customer");
    EXPECT_EQ(order.ForeignKeys[0].OnDelete, u"CASCADE");
    ASSERT_EQ(schema.Views.size(), 1u);
    EXPECT_EQ(schema.Views[0].Columns.size(), 2u);
    ASSERT_EQ(schema.Routines.size(), 1u);
    EXPECT_TRUE(schema.Routines[0].IsProcedure());
    ASSERT_EQ(schema.Triggers.size(), 1u);
    EXPECT_EQ(schema.Triggers[0].Parent, u"sales.Order");
    EXPECT_EQ(schema.Triggers[0].Events.Items(),
              (std::vector<QString>{QStringLiteral("INSERT"), QStringLiteral("UPDATE")}));
    ASSERT_EQ(schema.UserTypes.size(), 1u);
    EXPECT_EQ(schema.UserTypes[0].BaseType, u"varchar(20)");
    ASSERT_EQ(schema.Sequences.size(), 1u);
    EXPECT_EQ(schema.Sequences[0].Cache, u"NO CACHE");
    EXPECT_FALSE(schema.Dependencies.empty());

    const auto report = service_.Test(target, {});
    EXPECT_EQ(report.Database, name);
    EXPECT_FALSE(report.Login.isEmpty());
    const auto databases = service_.GetServerDatabases(target, {});
    EXPECT_NE(std::find(databases.begin(), databases.end(), name), databases.end());

    if (!Vantrel::Sql::SqlBackup::CanBackUp(target, schema.ServerInfo))
        return;
    auto connection = service_.Open(target, {});
    const QString where = Vantrel::Sql::SqlBackup::BackUp(
        *connection, name, Platform::DateTimeOffset::FromUtc(Platform::DateTime::UtcNow(), Platform::TimeSpan::Zero),
        {});
    EXPECT_TRUE(where.contains(name + u'-')) << where.toStdString();
}

// A login that may read and change one table and has no VIEW DEFINITION: the
// read goes on, and what the server hides from it is empty.
TEST_F(SqlRealServer, ReadsTheSchemaAsAUserWithLimitedRights) {
    const TestDatabase database(service_, *master_);

    auto connection = service_.Open(database.Target(), {});
    for (const char* statement : {
             "CREATE TABLE [dbo].[Customer] ([Id] int CONSTRAINT [PK_Customer] PRIMARY KEY, [Name] nvarchar(50) NOT "
             "NULL)",
             "CREATE SCHEMA [sales]",
             "CREATE TABLE [sales].[Order] ([Id] int CONSTRAINT [PK_Order] PRIMARY KEY, [CustomerId] int NOT NULL "
             "CONSTRAINT [FK_Order_Customer] REFERENCES [dbo].[Customer] ([Id]), [Total] decimal(18,2) NOT NULL "
             "CONSTRAINT [CK_Order_Total] CHECK ([Total] >= 0), [Tax] AS ([Total] / 5))",
             "CREATE VIEW [sales].[LargeOrders] AS SELECT [Id] FROM [sales].[Order] WHERE [Total] > 100",
             "CREATE USER [vantrel_owner] WITHOUT LOGIN",
             "CREATE SCHEMA [archive] AUTHORIZATION [vantrel_owner]",
             "CREATE USER [vantrel_reader] WITHOUT LOGIN",
             "GRANT SELECT, UPDATE ON [sales].[Order] TO [vantrel_reader]",
         })
        Execute(*connection, QString::fromUtf8(statement));

    Execute(*connection, QStringLiteral("EXECUTE AS USER = N'vantrel_reader'"));
    const auto schema = Vantrel::Sql::Schema::SchemaReader::Read(*connection, {});
    Execute(*connection, QStringLiteral("REVERT"));

    ASSERT_EQ(schema.Tables.size(), 1u);
    const auto& order = schema.Tables[0];
    EXPECT_EQ(order.FullName(), u"sales.Order");
    // The referenced table is hidden; the key keeps its column, so that column stays locked.
    ASSERT_EQ(order.ForeignKeys.size(), 1u);
    EXPECT_EQ(order.ForeignKeys[0].Columns.Items(), (std::vector<QString>{QStringLiteral("CustomerId")}));
    EXPECT_EQ(order.ForeignKeys[0].ReferencedColumns.Items(), (std::vector<QString>{QString()}));
    ASSERT_EQ(order.CheckConstraints.size(), 1u);
    EXPECT_EQ(order.CheckConstraints[0].Definition, u"");
    ASSERT_EQ(order.Columns.size(), 4u);
    EXPECT_EQ(order.Columns[3].Name, u"Tax");
    EXPECT_EQ(order.Columns[3].Computed, u"");  // computed, its definition hidden
    const auto archive =
        std::find_if(schema.Schemas.begin(), schema.Schemas.end(), [](const auto& s) { return s.Name == u"archive"; });
    ASSERT_NE(archive, schema.Schemas.end());
    EXPECT_EQ(archive->Owner, u"");
    // Only db_owner may read the dependencies unless granted: there are none.
    EXPECT_TRUE(schema.Dependencies.empty());
}

}  // namespace
}  // namespace Vantrel::Testing::Sql
