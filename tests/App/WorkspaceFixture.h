#pragma once
// The scramble workspace under test: a service hub over the application's
// fakes (a SQL service whose schema read the test scripts, a window opener
// whose password prompts and confirmation answer from a script), a list file in a fresh
// folder and a password cache in memory; or the same hub over the
// application's loopback SQL Server with the Sales databases.

#include "Sql/ISqlService.h"
#include "Sql/SqlPasswords.h"
#include "app/Services/ScrambleStore.h"
#include "app/Services/VeilworkServices.h"
#include "app/Workspace/ConfirmationViewModel.h"
#include "app/Workspace/WorkspaceViewModel.h"
#include "tests/App/AppFakes.h"
#include "tests/Desktop/DesktopTestSupport.h"

#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Vantrel::Testing::Scramble {
class AppServer;
}

namespace Vantrel::App::Tests {

using Desktop::Tests::SaveShot;
using Desktop::Tests::WaitFor;
using Desktop::Tests::WaitUntil;

// Types the database's name and presses Scramble, with the boxes as given.
std::function<void(Workspace::ConfirmationViewModel&)> Confirming(std::optional<bool> backUp = std::nullopt,
                                                                  std::optional<bool> readAfter = std::nullopt);

// Counts and numbers in the texts follow the culture: the tests read them in
// American English. The culture before is back afterwards, so that no later
// test in the program depends on this one.
class InEnglish : public ::testing::Test {
protected:
    InEnglish();
    ~InEnglish() override;

private:
    QLocale before_;
};

// Counts the writes of the list file: each moves a new file over it.
class ListFileWatch {
public:
    explicit ListFileWatch(const QString& path);
    ~ListFileWatch();
    ListFileWatch(const ListFileWatch&) = delete;
    ListFileWatch& operator=(const ListFileWatch&) = delete;

    // How often the file was written since the watch began (or Forget).
    int Writes();
    void Forget();

private:
    QString name_;
    int watch_ = -1;  // inotify on the file's folder
    int writes_ = 0;
};

// The hub over the fakes, with its list file in a fresh folder.
class WorkspaceHub {
public:
    WorkspaceHub();
    virtual ~WorkspaceHub();

    // A target on "sql1" / "Sales" signing in as given.
    static Sql::SqlTarget Target(Sql::SqlSignIn signIn = Sql::SqlSignIn::Windows);
    // A workspace over `options` (on Target() unless given), not read yet.
    std::unique_ptr<Workspace::WorkspaceViewModel> Open(const Veilwork::ScrambleOptions& options,
                                                        std::optional<Sql::SqlTarget> target = std::nullopt);
    // The options stored for Target() in the list file, as read back.
    Veilwork::ScrambleOptions Stored() const;
    // Makes every later write of the list file fail.
    void BlockWrites() const;
    // The hub over the application's own SQL service against `server` (the
    // password of its login known).
    void UseServer(Testing::Scramble::AppServer& server);

    QTemporaryDir dir_;
    std::shared_ptr<FakeSql> sql_ = std::make_shared<FakeSql>();
    FakeWindows windows_;
    std::shared_ptr<Sql::SqlPasswords> passwords_;
    std::unique_ptr<Services::ScrambleStore> store_;
    Services::VeilworkServices hub_;
    ListFileWatch watch_;
};

class WorkspaceTest : public InEnglish, public WorkspaceHub {
protected:
    // Runs the read command and waits until it has finished.
    static void Read(Workspace::WorkspaceViewModel& workspace);
    // Runs an asynchronous command and waits until it has finished.
    static void Run(Desktop::ViewModels::AsyncCommand* command);
    // A workspace over `schema` and `options`, read.
    std::unique_ptr<Workspace::WorkspaceViewModel> Shown(const Sql::Schema::DatabaseSchema& schema,
                                                         const Veilwork::ScrambleOptions& options);
    // How often the list file was written since the test began (or ForgetWrites).
    int Writes() { return watch_.Writes(); }
    void ForgetWrites() { watch_.Forget(); }
};

// A small database: dbo.Customer (personal, 3 rows), dbo.Orders (a foreign
// key to it), dbo.Log (nothing personal) and sales.Contact (personal).
Sql::Schema::DatabaseSchema SmallSchema();
// The Sales database as the application's server gives it (read once).
const Sql::Schema::DatabaseSchema& SalesSchema();
// Options ticking `tables` (no column choices), seed 1234.
Veilwork::ScrambleOptions Ticking(const QStringList& tables);
// The full names of rows.
QStringList Names(const std::vector<Workspace::ScrambleTableViewModel*>& rows);

}  // namespace Vantrel::App::Tests
