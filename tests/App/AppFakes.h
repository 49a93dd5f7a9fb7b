#pragma once
// Stand-ins for the application's view-model tests: a SQL service whose
// answers the test scripts (and can hold until released or stopped), a
// window opener that answers from queues, and a hub filled with them over
// a data folder of its own, an account over a fake sign-in service and a
// password cache over a secret store in memory.

#include "Assistant/AssistantService.h"
#include "Core/Identity/AccountCredential.h"
#include "Desktop/Settings/SettingsStore.h"
#include "Desktop/ViewModels/AccountViewModel.h"
#include "Sql/ISqlService.h"
#include "Sql/SqlPasswords.h"
#include "app/Services/IPasswordPrompt.h"
#include "app/Services/ScrambleStore.h"
#include "app/Services/VeilworkServices.h"
#include "app/Shell/IShellWindows.h"
#include "app/Workspace/IConfirmationWindow.h"
#include "tests/Desktop/DesktopTestSupport.h"
#include "tests/support/fixtures/FakeDialogs.h"
#include "tests/support/fixtures/MemorySecretStore.h"

#include <QFile>
#include <QFuture>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Vantrel::App::DatabasePicking {
class PickDatabaseViewModel;
}
namespace Vantrel::App::Workspace {
class ConfirmationViewModel;
}

namespace Vantrel::App::Tests {

// A text as a std::string, for test messages.
inline std::string S(const QString& text) { return text.toStdString(); }

// A file's bytes; none when it cannot be read.
inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the SQL services made by the hub's factory answer; shared by all of
// them. Thread-safe: the view models call it from workers.
class FakeSql {
public:
    std::function<Platform::SharedList<Sql::SqlDatabaseInfo>(const std::optional<QString>& tenant)> Azure;
    std::function<Platform::SharedList<QString>(const Sql::SqlTarget& target)> Server;
    // Throws to fail the test of a target; passes when empty.
    std::function<void(const Sql::SqlTarget& target)> Test;
    // What a schema read gives (or throws), on the worker that reads; and
    // how many reads began.
    std::function<Sql::Schema::DatabaseSchema(const Sql::SqlTarget& target, std::stop_token stop)> Read;
    std::atomic<int> Reads{0};

    // While held, every call waits for Release() or its stop, which it
    // honours with OperationCanceledException.
    void Hold();
    void Release();
    // Set once a held call waits.
    bool Waiting() const { return waiting_; }

    // What was asked, in order: "azure|<tenant>", "list|<server>|<sign-in>|<user>",
    // "test|<database>|<server>|<sign-in>|<user>", each with "|entra" when the
    // service carried a token credential.
    QStringList Calls() const;
    void Record(const QString& call);
    void Wait(std::stop_token stop);

private:
    mutable std::mutex lock_;
    std::condition_variable_any released_;
    bool held_ = false;
    std::atomic<bool> waiting_{false};
    QStringList calls_;
};

class FakeSqlService : public Sql::ISqlService {
public:
    FakeSqlService(std::shared_ptr<FakeSql> fake, bool entra) : fake_(std::move(fake)), entra_(entra) {}

    Platform::SharedList<Sql::SqlDatabaseInfo> GetAzureDatabases(const std::optional<QString>& tenantId,
                                                                 std::stop_token stop) override;
    Platform::SharedList<QString> GetServerDatabases(const Sql::SqlTarget& target, std::stop_token stop) override;
    Sql::SqlConnectionReport Test(const Sql::SqlTarget& target, std::stop_token stop) override;
    std::unique_ptr<Platform::Tds::SqlConnection> Open(const Sql::SqlTarget& target, std::stop_token stop) override;
    Sql::Schema::DatabaseSchema ReadSchema(const Sql::SqlTarget& target, std::stop_token stop) override;

private:
    QString Suffix() const;

    std::shared_ptr<FakeSql> fake_;
    bool entra_;
};

// Answers the windows' questions (the shell's, the password prompt and the
// scramble confirmation) from what the test put in.
class FakeWindows : public Shell::IShellWindows,
                    public Services::IPasswordPrompt,
                    public Workspace::IConfirmationWindow {
public:
    // Plays the picking window: fills and drives the view model, and gives
    // the future of what it started. Empty: the window is closed at once.
    std::function<QFuture<void>(DatabasePicking::PickDatabaseViewModel& viewModel)> Pick;
    // The password prompts' answers, in order (none when they run out).
    std::deque<std::optional<Services::SqlPasswordAnswer>> Passwords;
    // The pickers' paths, in order (none when they run out).
    std::deque<std::optional<QString>> OpenPaths;
    std::deque<std::optional<QString>> SavePaths;
    // What the user does in the scramble confirmation; by default: closes it.
    std::function<void(Workspace::ConfirmationViewModel& choices)> Confirm;

    // What was shown and asked.
    std::vector<std::shared_ptr<DatabasePicking::PickDatabaseViewModel>> Picks;
    // "server|login|reason" of each password prompt.
    QStringList Asked;
    QStringList SuggestedNames;
    int ProjectPicks = 0;
    std::vector<std::shared_ptr<Workspace::ConfirmationViewModel>> Confirmations;

    QFuture<void> ShowPickDatabaseAsync(std::shared_ptr<DatabasePicking::PickDatabaseViewModel> viewModel) override;
    QFuture<std::optional<Services::SqlPasswordAnswer>> AskPasswordAsync(const QString& server, const QString& login,
                                                                         const QString& reason) override;
    QFuture<void> ShowScrambleAsync(std::shared_ptr<Workspace::ConfirmationViewModel> viewModel) override;
    QFuture<std::optional<QString>> PickProjectAsync() override;
    QFuture<std::optional<QString>> PickSaveProjectAsync(const QString& suggestedName) override;

private:
    QObject receiver_;
};

// A hub over stand-ins, in a data folder of its own; its assistant service
// keeps "assistant.json" there and its keys in memory (not set up).
class HubFixture {
public:
    HubFixture();
    ~HubFixture();

    QString DataFile(const QString& name) const;
    // Signs the fake account in (remembered) and refreshes the account.
    void SignIn();

    QTemporaryDir folder;
    std::shared_ptr<Testing::MemorySecretStore> secrets = std::make_shared<Testing::MemorySecretStore>();
    std::shared_ptr<Sql::SqlPasswords> passwords = std::make_shared<Sql::SqlPasswords>(secrets);
    std::shared_ptr<Desktop::Tests::FakeSignInService> signIn = std::make_shared<Desktop::Tests::FakeSignInService>();
    std::shared_ptr<Core::Identity::AccountCredential> credential =
        std::make_shared<Core::Identity::AccountCredential>(signIn);
    std::shared_ptr<FakeSql> sql = std::make_shared<FakeSql>();
    std::unique_ptr<Desktop::Settings::SettingsStore> settings;
    std::unique_ptr<Desktop::ViewModels::AccountViewModel> account;
    std::unique_ptr<Services::ScrambleStore> store;
    std::shared_ptr<Testing::MemorySecretStore> keys = std::make_shared<Testing::MemorySecretStore>();
    Assistant::AssistantService assistant;
    Testing::ScriptedDialogs dialogs;
    FakeWindows windows;
    Services::VeilworkServices hub;
};

// A SQL Server login target.
Sql::SqlTarget LoginTarget(const QString& server, const QString& database, const QString& user);
Sql::SqlTarget WindowsTarget(const QString& server, const QString& database);

// The server's refusal of a login, as the client reports it.
std::exception_ptr LoginRefused(const QString& user);

}  // namespace Vantrel::App::Tests
