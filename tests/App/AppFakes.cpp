/*
 * Scripts the SQL service, the windows and the hub that the view-model tests run against.
 * FakeSqlService is a thin shell over one shared FakeSql: listing and testing calls record a line
 * there, then pass its gate, then run the test's callback, so a held call already shows in
 * Calls(). FakeWindows logs what it was asked or shown before it answers from a queue or a
 * callback. HubFixture wires all this into a hub and, on its way out, opens the gate before it
 * waits for background work to end.
 */
#include "tests/App/AppFakes.h"

#include "Core/Async/Async.h"
#include "Platform/Tds/SqlErrors.h"
#include "app/DatabasePicking/PickDatabaseViewModel.h"
#include "app/Workspace/ConfirmationViewModel.h"

#include <QDir>

namespace Vantrel::App::Tests {

namespace Async = Core::Async;
using Sql::SqlSignIn;
using Sql::SqlTarget;

// ---- FakeSql

void FakeSql::Hold() {
    std::lock_guard guard(lock_);
    held_ = true;
}

void FakeSql::Release() {
    {
        // The lock covers only the change of held_; the waiters need the same lock to look at it
        // again, so they are notified after it is free. All are woken because several calls can
        // wait at one gate.
        std::lock_guard guard(lock_);
        held_ = false;
    }
    released_.notify_all();
}

QStringList FakeSql::Calls() const {
    std::lock_guard guard(lock_);
    return calls_;
}

void FakeSql::Record(const QString& call) {
    std::lock_guard guard(lock_);
    calls_ << call;
}

// Returns at once while the gate is open. Otherwise it sleeps, giving up the lock, until Release()
// clears held_ or the token is stopped.
void FakeSql::Wait(std::stop_token stop) {
    std::unique_lock guard(lock_);
    waiting_ = true;
    released_.wait(guard, stop, [this] { return !held_; });
    waiting_ = false;
    // Tested after the wait whatever ended it, so a call whose token is already stopped throws
    // even when nothing is held.
    if (stop.stop_requested())
        throw OperationCanceledException();
}

// ---- FakeSqlService

namespace {

// A missing user leaves an empty last part: a Windows target gives "Windows|", which becomes
// "Windows||entra" once the suffix is added.
QString SignInOf(const SqlTarget& target) {
    return Sql::ToString(target.SignIn) + u'|' + target.UserName.value_or(QString());
}

}  // namespace

QString FakeSqlService::Suffix() const { return entra_ ? QStringLiteral("|entra") : QString(); }

Platform::SharedList<Sql::SqlDatabaseInfo> FakeSqlService::GetAzureDatabases(const std::optional<QString>& tenantId,
                                                                             std::stop_token stop) {
    // A missing tenant is written as "(home)", so that it differs from an empty one in the list of
    // calls.
    fake_->Record(QStringLiteral("azure|") + tenantId.value_or(QStringLiteral("(home)")) + Suffix());
    fake_->Wait(stop);
    return fake_->Azure ? fake_->Azure(tenantId) : Platform::SharedList<Sql::SqlDatabaseInfo>();
}

Platform::SharedList<QString> FakeSqlService::GetServerDatabases(const SqlTarget& target, std::stop_token stop) {
    fake_->Record(QStringLiteral("list|") + target.Server + u'|' + SignInOf(target) + Suffix());
    fake_->Wait(stop);
    return fake_->Server ? fake_->Server(target) : Platform::SharedList<QString>();
}

Sql::SqlConnectionReport FakeSqlService::Test(const SqlTarget& target, std::stop_token stop) {
    fake_->Record(QStringLiteral("test|") + target.Database + u'|' + target.Server + u'|' + SignInOf(target) +
                  Suffix());
    fake_->Wait(stop);
    // The callback has no result to give: returning means the target passed, and an exception from
    // it is the failure.
    if (fake_->Test)
        fake_->Test(target);
    return {};
}

std::unique_ptr<Platform::Tds::SqlConnection> FakeSqlService::Open(const SqlTarget&, std::stop_token) {
    throw std::logic_error("The application's shell opens no connection of its own.");
}

// Unlike the other calls, a read is neither recorded nor held by the gate. A test that wants it to
// wait does so in its Read callback, which gets the stop token.
Sql::Schema::DatabaseSchema FakeSqlService::ReadSchema(const SqlTarget& target, std::stop_token stop) {
    ++fake_->Reads;
    if (!fake_->Read)
        throw std::logic_error("The test gave no schema.");
    return fake_->Read(target, stop);
}

// ---- FakeWindows

QFuture<void> FakeWindows::ShowPickDatabaseAsync(std::shared_ptr<DatabasePicking::PickDatabaseViewModel> viewModel) {
    Picks.push_back(viewModel);
    QFuture<void> shown = Pick ? Pick(*viewModel) : Async::Ready();
    // The window closes once the test's part has ended, however it ended.
    auto closed = Async::StartedPromise<void>();
    // Closed() runs before the returned future finishes, so whoever waits for it finds the view
    // model already closed. The lambda keeps both the view model and the promise alive until then,
    // and a failure of the test's part is not passed on.
    Async::Handle(shown, &receiver_, [viewModel, closed](const QFuture<void>&) {
        viewModel->Closed();
        closed->finish();
    });
    return closed->future();
}

QFuture<std::optional<Services::SqlPasswordAnswer>> FakeWindows::AskPasswordAsync(const QString& server,
                                                                                   const QString& login,
                                                                                   const QString& reason) {
    Asked << server + u'|' + login + u'|' + reason;
    std::optional<Services::SqlPasswordAnswer> answer;
    // A queued nullopt and an empty queue give the caller the same answer, a cancel.
    if (!Passwords.empty()) {
        answer = Passwords.front();
        Passwords.pop_front();
    }
    return Async::Ready(answer);
}

QFuture<void> FakeWindows::ShowScrambleAsync(std::shared_ptr<Workspace::ConfirmationViewModel> viewModel) {
    Confirmations.push_back(viewModel);
    if (Confirm)
        Confirm(*viewModel);
    return Async::Ready();
}

QFuture<std::optional<QString>> FakeWindows::PickProjectAsync() {
    ++ProjectPicks;
    std::optional<QString> path;
    if (!OpenPaths.empty()) {
        path = OpenPaths.front();
        OpenPaths.pop_front();
    }
    return Async::Ready(path);
}

QFuture<std::optional<QString>> FakeWindows::PickSaveProjectAsync(const QString& suggestedName) {
    SuggestedNames << suggestedName;
    std::optional<QString> path;
    if (!SavePaths.empty()) {
        path = SavePaths.front();
        SavePaths.pop_front();
    }
    return Async::Ready(path);
}

// ---- HubFixture

HubFixture::HubFixture() {
    settings = std::make_unique<Desktop::Settings::SettingsStore>(DataFile(QStringLiteral("desktop.json")));
    settings->SetCurrent(settings->Load());
    account = std::make_unique<Desktop::ViewModels::AccountViewModel>(credential, *settings);
    store = std::make_unique<Services::ScrambleStore>(DataFile(QStringLiteral("veilwork-desktop.json")));
    // Captures the shared FakeSql and not the fixture, so every service made here reports to the
    // same record. Of the credential only its presence is kept, which decides the "|entra" suffix.
    hub.SqlServiceFactory = [fake = sql](std::shared_ptr<Core::Identity::TokenCredential> credential) {
        return std::static_pointer_cast<Sql::ISqlService>(std::make_shared<FakeSqlService>(fake, credential != nullptr));
    };
    assistant.Settings.Path = DataFile(QStringLiteral("assistant.json"));
    assistant.Secrets.Store = keys;
    // The hub gets plain pointers to the fixture's members. It is declared last, so it is
    // destroyed before anything it points to.
    hub.Assistant = &assistant;
    hub.Credential = credential;
    hub.Account = account.get();
    hub.Settings = settings.get();
    hub.Store = store.get();
    hub.Dialogs = &dialogs;
    hub.PasswordPrompt = &windows;
    hub.Passwords = passwords;
}

HubFixture::~HubFixture() {
    // Must come first: a worker still held at the gate would keep the wait below from becoming
    // idle. Both run before the members go, which workers may still be using.
    sql->Release();
    Async::WaitForIdle(std::chrono::seconds(30));
}

QString HubFixture::DataFile(const QString& name) const { return QDir(folder.path()).filePath(name); }

void HubFixture::SignIn() {
    signIn->remembered = signIn->signInAccount;
    Desktop::Tests::WaitFor(account->RefreshAsync());
}

// ---- Targets and failures

SqlTarget LoginTarget(const QString& server, const QString& database, const QString& user) {
    return SqlTarget{.Server = server, .Database = database, .SignIn = SqlSignIn::SqlLogin, .UserName = user};
}

SqlTarget WindowsTarget(const QString& server, const QString& database) {
    return SqlTarget{.Server = server, .Database = database, .SignIn = SqlSignIn::Windows};
}

// Gives the error as a pointer instead of throwing it, so that a test can rethrow it from a
// scripted callback.
std::exception_ptr LoginRefused(const QString& user) {
    Platform::Tds::SqlError error;
    error.Number = 18456;
    error.Class = 14;
    error.Message = QStringLiteral("Login failed for user '") + user + QStringLiteral("'.");
    return std::make_exception_ptr(Platform::Tds::SqlException({error}, true));
}

}  // namespace Vantrel::App::Tests
