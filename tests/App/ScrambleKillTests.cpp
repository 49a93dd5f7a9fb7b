// A scramble whose application dies half way loses nothing: a child process
// runs the application (its composition root, main window, workspace and
// SQL client) against the loopback server that this process holds, confirms
// the scramble in the real confirmation window, and is killed while the
// server holds the write-back of its second table. Every table is then
// either fully scrambled or exactly as it was, and no password reached a
// file in the application's data folder.

#include "Sql/SqlPasswords.h"
#include "Sql/SqlService.h"
#include "Veilwork/ScramblePlanner.h"
#include "app/App.h"
#include "app/Services/ScrambleStore.h"
#include "app/Shell/MainViewModel.h"
#include "app/Shell/MainWindow.h"
#include "app/Workspace/WorkspaceViewModel.h"
#include "tests/App/AppDriver.h"
#include "tests/App/WorkspaceFixture.h"
#include "tests/support/app-server/AppServer.h"
#include "tests/support/app-server/SalesDatabase.h"
#include "tests/support/app-server/ScrambleChecks.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/ChildScenarios.h"
#include "tests/support/fixtures/MemorySecretStore.h"

#include "Desktop/Dialogs/DialogHost.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <mutex>

#include <gtest/gtest.h>

namespace Vantrel::App::Tests {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Testing::Scramble::AppServer;
namespace Sales = Testing::Scramble::Sales;

// The application in the child: the Sales database of the server at
// VANTREL_TEST_SERVER_PORT saved with its three personal tables ticked,
// opened, read, and scrambled after the name typed in the confirmation.
// It then waits to be killed; it prints why when it gets no further.
int ScrambleUntilKilled() {
    const auto stop = [](const char* why) {
        std::printf("failed: %s\n", why);
        return 1;
    };
    const QString server = u"localhost,"_s + qEnvironmentVariable("VANTREL_TEST_SERVER_PORT");
    AppParts parts;
    parts.SignIn = std::make_shared<Testing::FakeSignInService>();
    parts.Passwords = std::make_shared<Sql::SqlPasswords>(std::make_shared<Testing::MemorySecretStore>());
    parts.Passwords->Set(server, AppServer::Login, qEnvironmentVariable("VANTREL_APP_SERVER_PASSWORD"), false);
    parts.AssistantSecrets = std::make_shared<Testing::MemorySecretStore>();
    App app(parts);
    app.Start();
    if (!WaitFor(app.Main().StartAsync()))
        return stop("the main view model did not start");

    const Sql::SqlTarget target{.Server = server, .Database = u"Sales"_s, .SignIn = Sql::SqlSignIn::SqlLogin,
                                .TrustServerCertificate = true, .UserName = AppServer::Login};
    app.Store().Save({.Target = target, .Options = Sales::Personal()});
    app.Main().LoadScrambles();
    app.Main().SetSelectedIndex(0);
    Workspace::WorkspaceViewModel* workspace = app.Main().Current();
    if (!workspace)
        return stop("no workspace opened");
    if (!WaitUntil([&] { return !workspace->Status()->IsBusy(); }, 60s))
        return stop("the workspace stayed busy");
    if (!workspace->CanScramble()) {
        std::printf("error: %s\n", qPrintable(workspace->Status()->Error()));
        return stop("the workspace cannot scramble");
    }

    workspace->ScrambleCommand()->execute();
    QQuickWindow* confirmation = nullptr;
    if (!WaitUntil([&] {
            confirmation = app.Host().Owner();
            return confirmation && confirmation != app.Window().Window() && confirmation->isExposed();
        }))
        return stop("the confirmation window did not show");
    auto* typed = confirmation->findChild<QQuickItem*>(u"TypedBox"_s);
    auto* scramble = confirmation->findChild<QQuickItem*>(u"ScrambleButton"_s);
    if (!typed || !scramble)
        return stop("the confirmation window has no TypedBox or ScrambleButton");
    typed->forceActiveFocus();
    for (const char key : std::string("sales"))
        QTest::keyClick(confirmation, key);
    if (!scramble->isEnabled())
        return stop("the name typed in another case did not confirm");
    QTest::mouseClick(confirmation, Qt::LeftButton, {},
                      scramble->mapToScene(QPointF(scramble->width() / 2, scramble->height() / 2)).toPoint());
    if (!WaitUntil([&] { return workspace->Status()->IsScrambling(); }))
        return stop("the scramble did not start");
    std::printf("scrambling\n");
    std::fflush(stdout);
    WaitUntil([] { return false; }, 10min);
    return stop("the child was not killed");
}

const Testing::RegisterChild scrambleUntilKilled("scramble-until-killed", ScrambleUntilKilled);

TEST(ScrambleKilled, TheApplicationKilledHalfWayThroughATableLeavesEveryTableScrambledOrAsItWas) {
    AppServer server(Sales::Databases());
    // The server holds the write-back of dbo.Orders, the second table, until
    // the application is killed: dbo.Customer is committed by then,
    // dbo.Orders changed inside its open transaction, dbo.Person not begun.
    std::mutex mutex;
    bool holding = false;
    server.SetDelay([&](const Testing::Scramble::Peer::Request& request) {
        if (!request.Sql.startsWith(u"UPDATE t SET "_s) || !request.Sql.contains(u" FROM [dbo].[Orders] AS t "_s))
            return std::chrono::milliseconds(0);
        std::lock_guard lock(mutex);
        holding = true;
        return std::chrono::milliseconds(10min);
    });
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const auto child = Testing::ChildProcess::Scenario(
        u"scramble-until-killed"_s, {{"VANTREL_TEST_DATA_HOME", data.path().toStdString()},
                                     {"VANTREL_TEST_SERVER_PORT", std::to_string(server.Port())},
                                     {"VANTREL_APP_SERVER_PASSWORD", AppServer::Password.toStdString()}});
    ASSERT_TRUE(child->Started());
    // What the child printed tells why, should it never get there.
    QStringList printed;
    const auto reached = [&] {
        std::lock_guard lock(mutex);
        return holding;
    };
    for (const auto until = std::chrono::steady_clock::now() + 180s;
         !reached() && std::chrono::steady_clock::now() < until;) {
        const std::optional<QString> line = child->ReadLine(500ms);
        if (line)
            printed << *line;
        else if (child->Exited())
            break;
    }
    ASSERT_TRUE(reached()) << "the application never reached dbo.Orders:\n"
                           << printed.join(u'\n').toStdString();
    EXPECT_TRUE(server.InTransaction());
    const int status = child->Kill();
    EXPECT_TRUE(WIFSIGNALED(status)) << "the application ended before it was killed";
    ASSERT_TRUE(server.WaitForNoTransaction(30s)) << "the server kept the killed application's transaction";

    Sql::SqlService sql(nullptr, [&] {
        auto passwords = std::make_shared<Sql::SqlPasswords>(std::make_shared<Testing::MemorySecretStore>());
        passwords->Set(server.Address(), AppServer::Login, AppServer::Password, false);
        return passwords;
    }());
    const auto changed = Testing::Scramble::ChangedColumns(Veilwork::ScramblePlanner::Plan(
        sql.ReadSchema(server.Target(u"Sales"_s), {}), Sales::Personal(), Platform::DateTime(2026, 5, 1)));
    for (const Testing::Scramble::TableSpec& spec : Sales::Database().Tables) {
        const bool done = spec.FullName == u"dbo.Customer"_s;
        Testing::Scramble::ExpectOnlyChanged(spec, server.Rows(u"Sales"_s, spec.FullName),
                                             done ? changed.at(spec.FullName) : QSet<QString>());
    }
    EXPECT_EQ(AppDriver::FilesHolding(data.path(), AppServer::Password), QStringList());
}

}  // namespace
}  // namespace Vantrel::App::Tests
