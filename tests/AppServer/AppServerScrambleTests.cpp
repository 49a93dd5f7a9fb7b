// The whole scramble against the application's server through the real
// scramble service, and what the server does with transactions whose
// connection goes away: a client killed half way through a table leaves
// every table either fully scrambled or exactly as it was.

#include "tests/AppServer/AppServerScene.h"
#include "tests/support/app-server/ScrambleChecks.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/ChildScenarios.h"
#include "tests/support/fixtures/MemorySecretStore.h"

#include "Platform/Tds/SqlCommand.h"
#include "Sql/SqlPasswords.h"
#include "Sql/SqlService.h"
#include "Veilwork/ScramblePlanner.h"
#include "Veilwork/VeilworkService.h"

#include <QSet>

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>

namespace Vantrel::Testing::Scramble {
namespace {

using namespace std::chrono_literals;

TEST_F(AppServerScene, AScrambleChangesExactlyThePlannedColumnsAndNothingElse) {
    const Veilwork::ScrambleOptions options = Sales::Personal();
    const auto changed = ChangedColumns(Veilwork::ScramblePlanner::Plan(sql_.ReadSchema(Target(), {}), options, Now));
    std::vector<QString> steps;
    const Veilwork::ScrambleSummary summary =
        veilwork_.Scramble(Target(), options, Now, [&](const QString& step) { steps.push_back(step); }, {});
    EXPECT_EQ(summary.Rows(), Sales::PersonalRows);
    ASSERT_EQ(summary.Tables.size(), 3u);
    EXPECT_FALSE(steps.empty());
    EXPECT_FALSE(server_.InTransaction());

    const auto connection = server_.Open(QStringLiteral("Sales"));
    for (const TableSpec& spec : Sales::Database().Tables) {
        const std::vector<Row> after = server_.Rows(QStringLiteral("Sales"), spec.FullName);
        const auto found = changed.find(spec.FullName);
        ExpectOnlyChanged(spec, after, found == changed.end() ? QSet<QString>() : found->second);
        EXPECT_EQ(ReadRows(*connection, spec), after) << "read back through the client";
    }
    for (const DatabaseSpec& other : {Sales::Inventory(), Sales::Reporting()})
        for (const TableSpec& spec : other.Tables)
            ExpectOnlyChanged(spec, server_.Rows(other.Name, spec.FullName), {});
}

// ---- Transactions and connections that end

void Execute(Platform::Tds::SqlConnection& connection, const QString& sql,
             Platform::Tds::SqlTransaction* transaction = nullptr) {
    Platform::Tds::SqlCommand command(connection, sql, transaction);
    command.ExecuteNonQuery({});
}

TEST_F(AppServerScene, AnOpenTransactionIsSeenByNoOtherConnectionAndRollsBackWhenItsConnectionEnds) {
    const TableSpec person = Sales::Person();
    const std::vector<Row> before = NullsAsDbNull(person.Rows);
    const QString clearNotes = QStringLiteral("UPDATE [dbo].[Person] SET [Notes] = NULL; SELECT ROWCOUNT_BIG();");

    auto writer = server_.Open(QStringLiteral("Sales"));
    const auto reader = server_.Open(QStringLiteral("Sales"));
    auto transaction = writer->BeginTransaction({});
    Execute(*writer, clearNotes, transaction.get());
    EXPECT_TRUE(server_.InTransaction());
    EXPECT_EQ(ReadRows(*reader, person), before) << "another connection sees what is committed";
    EXPECT_NE(ReadRows(*writer, person), before) << "the transaction sees its own change";

    writer->Close();  // the socket closes with the transaction open
    ASSERT_TRUE(server_.WaitForNoTransaction(30s));
    EXPECT_EQ(ReadRows(*reader, person), before);
    transaction.reset();

    writer = server_.Open(QStringLiteral("Sales"));
    transaction = writer->BeginTransaction({});
    Execute(*writer, clearNotes, transaction.get());
    transaction->Commit({});
    for (const Row& row : ReadRows(*reader, person))
        EXPECT_TRUE(Platform::IsNullOrAbsent(row.back()));
}

// A client that the next test kills half way: it scrambles the three
// personal tables of the Sales database of the server on
// VANTREL_TEST_SERVER_PORT through the real SQL and scramble services, as the
// application does, signing in with AppServer::Login and the password in
// VANTREL_APP_SERVER_PASSWORD. Exits 0 once the scramble is done, 1 when it
// fails (the reason on standard error).
const RegisterChild scrambleSales("scramble-sales", [] {
    const QString server = QStringLiteral("localhost,") + qEnvironmentVariable("VANTREL_TEST_SERVER_PORT");
    const Sql::SqlTarget target{server, QStringLiteral("Sales"), Sql::SqlSignIn::SqlLogin, true, AppServer::Login};
    auto passwords = std::make_shared<Sql::SqlPasswords>(std::make_shared<MemorySecretStore>());
    passwords->Set(server, AppServer::Login, qEnvironmentVariable("VANTREL_APP_SERVER_PASSWORD"), false);
    Sql::SqlService sql(nullptr, passwords);
    Veilwork::VeilworkService veilwork(sql);
    try {
        veilwork.Scramble(target, Sales::Personal(), Now, [](const QString&) {}, {});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scramble failed: %s\n", e.what());
        return 1;
    }
    return 0;
});

TEST_F(AppServerScene, AClientKilledHalfWayThroughATableLeavesEveryTableScrambledOrAsItWas) {
    // The server holds the write-back of dbo.Orders, the second table, until
    // the child is killed: dbo.Customer is committed by then, dbo.Orders is
    // changed inside its open transaction, dbo.Person is not begun.
    std::mutex mutex;
    std::condition_variable held;
    bool holding = false;
    server_.SetDelay([&](const Peer::Request& request) {
        if (!request.Sql.startsWith(QStringLiteral("UPDATE t SET ")) ||
            !request.Sql.contains(QStringLiteral(" FROM [dbo].[Orders] AS t ")))
            return std::chrono::milliseconds(0);
        {
            std::lock_guard lock(mutex);
            holding = true;
        }
        held.notify_all();
        return std::chrono::milliseconds(10min);
    });
    const auto child = ChildProcess::Scenario(QStringLiteral("scramble-sales"),
                                              {{"VANTREL_TEST_SERVER_PORT", std::to_string(server_.Port())},
                                               {"VANTREL_APP_SERVER_PASSWORD", AppServer::Password.toStdString()}});
    ASSERT_TRUE(child->Started());
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(held.wait_for(lock, 120s, [&] { return holding; })) << "the child never reached dbo.Orders";
    }
    EXPECT_TRUE(server_.InTransaction());
    const int status = child->Kill();
    EXPECT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(server_.WaitForNoTransaction(30s)) << "the server kept the killed client's transaction";

    const auto changed =
        ChangedColumns(Veilwork::ScramblePlanner::Plan(sql_.ReadSchema(Target(), {}), Sales::Personal(), Now));
    const QString sales = QStringLiteral("Sales");
    ExpectOnlyChanged(Sales::Customer(), server_.Rows(sales, QStringLiteral("dbo.Customer")),
                      changed.at(QStringLiteral("dbo.Customer")));
    ExpectOnlyChanged(Sales::Orders(), server_.Rows(sales, QStringLiteral("dbo.Orders")), {});
    ExpectOnlyChanged(Sales::Person(), server_.Rows(sales, QStringLiteral("dbo.Person")), {});
}

}  // namespace
}  // namespace Vantrel::Testing::Scramble
