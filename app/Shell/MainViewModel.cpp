/*
 * Drives the main window: the list of saved scrambles, the workspace open for the selected one,
 * and the menu's commands. A selection goes through SetSelected to Select, which opens a
 * workspace, and SetCurrent, which hooks its signals to the commands here. Changes to the list go
 * to the store first; SaveAndShow or LoadScrambles then rebuilds the items from it and selects
 * again. Windows, dialogs and file work answer through futures, whose continuations run with this
 * object as their context and use copies taken before the wait.
 */
#include "app/Shell/MainViewModel.h"

#include "Core/Async/Async.h"
#include "Desktop/Assistant/ViewModels/AssistantViewModel.h"
#include "Desktop/Errors/ErrorText.h"
#include "Desktop/Settings/SettingsStore.h"
#include "Desktop/Settings/StoreFile.h"
#include "Desktop/ViewModels/AccountViewModel.h"
#include "Desktop/ViewModels/IDialogService.h"
#include "Sql/AzureSql.h"
#include "Sql/SqlPasswords.h"
#include "Veilwork/VeilworkProject.h"
#include "app/Actions/VeilworkActions.h"
#include "app/DatabasePicking/PickDatabaseViewModel.h"
#include "app/Services/ScrambleStore.h"
#include "app/Services/VeilworkServices.h"
#include "app/Shell/IShellWindows.h"
#include "app/Workspace/ScrambleTableViewModel.h"
#include "app/Workspace/StatusViewModel.h"
#include "app/Workspace/WorkspaceViewModel.h"
#include "app/Workspace/WorkspaceTexts.h"

#include <QFileInfo>

#include <algorithm>

namespace Vantrel::App::Shell {

namespace Async = Core::Async;
namespace ErrorText = Desktop::Errors::ErrorText;
namespace VeilworkActions = Actions::VeilworkActions;
using Desktop::ViewModels::AsyncCommand;
using Desktop::ViewModels::Command;
using Desktop::ViewModels::CommandBase;
using Services::SavedScramble;
using Services::ScrambleStore;
using Veilwork::VeilworkProject;
using Workspace::WorkspaceViewModel;

namespace {

const QString ProductName = QStringLiteral("Vantrel SQL Veilwork");

// What a project load or save ended with: the value, or the sentence a file
// or format failure gave. Other failures are the future's own.
template <class T>
struct FileOutcome {
    std::optional<T> Value;
    QString Error;
};

// Runs `work` and turns a file or format failure into a sentence in Error, with Value left empty.
// Callers therefore test Value, not Error, to see whether it worked.
template <class Work>
auto CatchFileFailure(Work work) -> FileOutcome<std::invoke_result_t<Work&>> {
    try {
        // For work that returns a project this gives a FileOutcome of that project, with an empty
        // Error.
        return {work(), {}};
    } catch (const OperationCanceledException&) {
        // Caught ahead of the general failure so that a stop passes on as a stop and is not shown
        // as an error sentence.
        throw;
    } catch (const VantrelException& failure) {
        // Not found, not a project file, or unreadable or unwritable: each
        // says so in a sentence naming the file.
        return {std::nullopt, failure.Message()};
    }
}

}  // namespace

// Builds the commands before anything can be selected, because SetSelected and SetCurrent
// reevaluate them through their pointers.
MainViewModel::MainViewModel(Services::VeilworkServices& hub, IShellWindows& windows,
                             Workspace::IConfirmationWindow& confirmation, QObject* parent)
        : ViewModelBase(parent),
          hub_(hub),
          windows_(windows),
          confirmation_(confirmation),
          scrambles_(new Items(this)) {
    // The assistant gets functions, not values: its context and its actions look at the workspace
    // that is open when they run, not at the one open now.
    assistant_ = new Desktop::ViewModels::AssistantViewModel(
        *hub_.Assistant, [this] { return AssistantContext(); }, {},
        VeilworkActions::Create([this] { return current_; }), this);
    toggleAssistant_ = Command::Make(this, [this] { SetShowAssistant(!showAssistant_); });
    newScramble_ = new AsyncCommand([this](std::stop_token) { return NewScrambleAsync(); },
                                    [this] { return !IsScrambling(); }, this);
    // The conditions of the commands are not watched. Whoever changes the selection, the workspace
    // or its scrambling state has to call Reevaluate, as SetSelected, SetCurrent and
    // OnWorkspaceScrambling do.
    changeDatabase_ = new AsyncCommand([this](std::stop_token) { return ChangeDatabaseAsync(); },
                                       [this] { return selected_ && !IsScrambling(); }, this);
    openProject_ = new AsyncCommand([this](std::stop_token stop) { return OpenProjectAsync(std::move(stop)); },
                                    [this] { return !IsScrambling(); }, this);
    // Allowed during a scramble too, since it only writes the stored choices to a file of their
    // own.
    saveProject_ = new AsyncCommand([this](std::stop_token stop) { return SaveProjectAsync(std::move(stop)); },
                                    [this] { return selected_ != nullptr; }, this);
    remove_ = new AsyncCommand([this](std::stop_token) { return RemoveAsync(); },
                               [this] { return selected_ && !IsScrambling(); }, this);
    forgetPassword_ = Command::Make(this, [this] { ForgetPassword(); }, [this] { return IsSqlLogin(); });
    // Follows the workspace's own command, so the menu offers a preview exactly when the workspace
    // does; scramble_ below works the same way.
    preview_ = new AsyncCommand([this](std::stop_token) { return PreviewAsync(); },
                                [this] { return current_ && current_->PreviewCommand()->CanExecute(); }, this);
    scramble_ = new AsyncCommand([this](std::stop_token) { return ScrambleAsync(); },
                                 [this] { return current_ && current_->ScrambleCommand()->CanExecute(); }, this);
    refreshCurrent_ = new AsyncCommand([this](std::stop_token) { return RefreshCurrentAsync(); },
                                       [this] { return current_ != nullptr; }, this);

    connect(hub_.Settings, &Desktop::Settings::SettingsStore::Changed, this, &MainViewModel::OnSettingsChanged);
    // Nothing is selected yet, so this fills the list and sets IsEmpty without opening a
    // workspace.
    LoadScrambles();
}

MainViewModel::~MainViewModel() = default;

QVariantMap MainViewModel::Texts() const {
    // A menu's title marks the letter that opens it with Alt by an "&"
    // before it; the bar shows that letter underlined.
    return {
        {QStringLiteral("title"), ProductName},
        {QStringLiteral("fileMenu"), QStringLiteral("&File")},
        {QStringLiteral("newScramble"), QStringLiteral("New scramble...")},
        {QStringLiteral("openProject"), QStringLiteral("Open project...")},
        {QStringLiteral("saveProject"), QStringLiteral("Save as project...")},
        {QStringLiteral("settings"), QStringLiteral("Settings...")},
        {QStringLiteral("exit"), QStringLiteral("Exit")},
        {QStringLiteral("scrambleMenu"), QStringLiteral("&Scramble")},
        {QStringLiteral("readAgain"), QStringLiteral("Read again")},
        {QStringLiteral("previewRows"), QStringLiteral("Preview rows")},
        {QStringLiteral("scramble"), QStringLiteral("Scramble...")},
        {QStringLiteral("changeDatabase"), QStringLiteral("Change database...")},
        {QStringLiteral("forgetPassword"), QStringLiteral("Forget saved password")},
        {QStringLiteral("remove"), QStringLiteral("Remove from list")},
        {QStringLiteral("viewMenu"), QStringLiteral("&View")},
        {QStringLiteral("assistant"), QStringLiteral("AI Assistant")},
        {QStringLiteral("helpMenu"), QStringLiteral("&Help")},
        {QStringLiteral("about"), QStringLiteral("About Vantrel SQL Veilwork")},
        {QStringLiteral("assistantToolTip"),
         QStringLiteral("Ask about the scramble and the table on show (Ctrl+Shift+A)")},
        {QStringLiteral("scramblesHeading"), QStringLiteral("SCRAMBLES")},
        {QStringLiteral("add"), QStringLiteral("+")},
        {QStringLiteral("addToolTip"), QStringLiteral("New scramble (Ctrl+N)")},
        {QStringLiteral("emptyText"),
         QStringLiteral("A scramble changes the personal data in a test or dev copy of a live database: tick its "
                        "tables, and each column that looks personal gets fake, masked or shuffled values. Keys "
                        "stay, so rows still join.")},
        {QStringLiteral("pickText"), QStringLiteral("Pick a scramble to see its database's tables.")},
    };
}

// ---- State

void MainViewModel::SetSelected(ListEntryViewModel* item) {
    // Compares the item, not its database: a rebuilt list has new items, and the new one must take
    // the old one's place even for the same database.
    if (selected_ == item)
        return;
    selected_ = item;
    // Comes before the signal, so that those who hear SelectedChanged already find the matching
    // workspace in place.
    Select(item);
    emit SelectedChanged();
    for (CommandBase* command : std::initializer_list<CommandBase*>{remove_, changeDatabase_, saveProject_,
                                                                     forgetPassword_})
        command->Reevaluate();
}

// -1 stands for no selection, and SetSelectedIndex takes it back as such.
int MainViewModel::SelectedIndex() const { return selected_ ? scrambles_->IndexOf(selected_) : -1; }

void MainViewModel::SetSelectedIndex(int index) {
    // An index outside the list clears the selection: with three items, both -1 and 3 select
    // nothing.
    SetSelected(index >= 0 && index < scrambles_->Count() ? scrambles_->At(index) : nullptr);
}

// Brings the open workspace in line with the selected item: keeps it, closes it or opens another.
void MainViewModel::Select(ListEntryViewModel* item) {
    // This is what lets LoadScrambles swap the items without losing the open workspace. It also
    // means that new options for the same database do not show until the workspace has been
    // closed, which SaveAndShow does first.
    if (item && current_ && ScrambleStore::Same(current_->Scramble().Target, item->Scramble().Target))
        return;  // the open workspace shows that database already
    // A workspace about to be replaced has no use for its read any more, so a busy one is told to
    // stop reading.
    if (current_ && current_->Status()->IsBusy())
        current_->ReadCancelCommand()->execute();
    if (!item) {
        SetCurrent(nullptr);
        return;
    }
    // The item keeps the scramble as it was when the list was built; Latest picks up choices
    // stored since then.
    auto* workspace = new WorkspaceViewModel(hub_, confirmation_, Latest(item->Scramble()), this);
    SetCurrent(workspace);
    // Started after SetCurrent, so that the signals the read causes already reach the commands
    // here.
    workspace->ReadCommand()->execute();
}

// Swaps the workspace and moves the signal hooks from the old one to the new. Null closes the
// workspace.
void MainViewModel::SetCurrent(WorkspaceViewModel* workspace) {
    if (current_ == workspace)
        return;
    // The member changes before any signal goes out, because the command conditions and
    // IsScrambling read it.
    WorkspaceViewModel* old = std::exchange(current_, workspace);
    // The old workspace lives on until its deferred deletion and could still signal; without this
    // its changes would be taken for those of the new one.
    for (const QMetaObject::Connection& hook : std::exchange(workspaceHooks_, {}))
        disconnect(hook);
    if (workspace) {
        workspaceHooks_ << connect(workspace->PreviewCommand(), &CommandBase::CanExecuteChanged, this,
                                   &MainViewModel::ReevaluatePreviewAndScramble)
                        << connect(workspace->ScrambleCommand(), &CommandBase::CanExecuteChanged, this,
                                   &MainViewModel::ReevaluatePreviewAndScramble)
                        << connect(workspace->Status(), &Workspace::StatusViewModel::IsScramblingChanged, this,
                                   &MainViewModel::OnWorkspaceScrambling);
    }
    // The new workspace may already differ from the old in what it allows, and it has sent no
    // signal for that, so all that depends on it is worked out again here.
    ReevaluatePreviewAndScramble();
    emit CurrentChanged();
    OnWorkspaceScrambling();
    refreshCurrent_->Reevaluate();
    // What it had started runs on; its view is gone.
    if (old)
        old->deleteLater();
}

void MainViewModel::ReevaluatePreviewAndScramble() {
    preview_->Reevaluate();
    scramble_->Reevaluate();
}

// IsScrambling is computed from the open workspace, so this also runs when the workspace itself
// changes. Opening, changing and removing are held back while a scramble runs, as each of them
// could close its workspace.
void MainViewModel::OnWorkspaceScrambling() {
    emit IsScramblingChanged();
    for (CommandBase* command : std::initializer_list<CommandBase*>{newScramble_, changeDatabase_, openProject_,
                                                                     remove_})
        command->Reevaluate();
}

void MainViewModel::SetError(const QString& error) { Set(error_, error, &MainViewModel::ErrorChanged); }

void MainViewModel::SetMessage(const QString& message) { Set(message_, message, &MainViewModel::MessageChanged); }

// Goes through the empty text, so that the same message twice in a row, such as after saving to
// one file again, is still a change.
void MainViewModel::ShowMessage(const QString& message) {
    SetMessage(QString());
    SetMessage(message);
}

void MainViewModel::SetIsEmpty(bool empty) { Set(isEmpty_, empty, &MainViewModel::IsEmptyChanged); }

void MainViewModel::SetShowAssistant(bool show) {
    Set(showAssistant_, show, &MainViewModel::ShowAssistantChanged);
}

Desktop::ViewModels::AccountViewModel* MainViewModel::Account() const { return hub_.Account; }

// Looks at the selected item's copy of the target, and is false with no selection.
bool MainViewModel::IsSqlLogin() const {
    return selected_ && selected_->Scramble().Target.SignIn == Sql::SqlSignIn::SqlLogin;
}

bool MainViewModel::IsScrambling() const { return current_ && current_->Status()->IsScrambling(); }

// ---- Start and the assistant's context

QFuture<void> MainViewModel::StartAsync() {
    QFuture<void> refresh;
    try {
        refresh = hub_.Account->RefreshAsync();
    } catch (...) {
        // A throw from the call itself becomes a failed future, so both kinds of failure go
        // through the one handler below.
        refresh = Async::Failed(std::current_exception());
    }
    auto done = Async::StartedPromise<void>();
    Async::Handle(refresh, this, [this, done](const QFuture<void>& finished) {
        try {
            // Asking for the result is what raises the refresh's failure, if there was one.
            Async::ResultOf(finished);
        } catch (...) {
            hub_.Account->SetError(ErrorText::Short(std::current_exception()));
        }
        done->finish();
    });
    return done->future();
}

// Any change of the settings refreshes the account again, just as at the start.
void MainViewModel::OnSettingsChanged() { Async::Forget(StartAsync()); }

// Judged by the server's name alone, in any letter case; no connection is made.
QString MainViewModel::PlatformOf(const QString& server) {
    return server.endsWith(Sql::AzureSql::ServerDnsSuffix, Qt::CaseInsensitive) ? QStringLiteral("Azure SQL")
                                                                                 : QStringLiteral("SQL Server");
}

// Collects what the assistant is told at the time of asking. Without a workspace that is only the
// product and, when someone is signed in, the user name.
Vantrel::Assistant::AssistantContext MainViewModel::AssistantContext() const {
    Vantrel::Assistant::AssistantContext context;
    context.Tool = ProductName;
    if (const QString user = hub_.Account->UserName(); !user.isEmpty())
        context.SignedInAs = user;
    if (!current_)
        return context;
    const Sql::SqlTarget& target = current_->Scramble().Target;
    context.Platform = PlatformOf(target.Server);
    context.Dialect = QStringLiteral("T-SQL");
    context.Server = target.Server;
    context.Database = target.Database;
    context.Target = QStringLiteral("database ") + target.Database + QStringLiteral(" on ") + target.Server +
                     QStringLiteral(", a test or dev copy the scramble changes in place");
    // The selection is left out when no table is selected; the parts below are filled in all the
    // same.
    if (const Workspace::ScrambleTableViewModel* selected = current_->TableList()->SelectedTable())
        context.Selection = VeilworkActions::TableLine(*selected);
    context.Objects = VeilworkActions::PickedTable(*current_);
    context.Statistics = VeilworkActions::PlanLines(*current_);
    context.Rules = VeilworkActions::SettingsLines(*current_);
    return context;
}

// ---- The list

void MainViewModel::LoadScrambles() {
    std::optional<SavedScramble> remembered;
    // A copy, because the item it comes from is about to be replaced by the reset.
    if (selected_)
        remembered = selected_->Scramble();
    std::vector<ListEntryViewModel*> items;
    items.reserve(hub_.Store->Scrambles().size());
    for (const SavedScramble& saved : hub_.Store->Scrambles())
        items.push_back(new ListEntryViewModel(saved));
    scrambles_->Reset(items);
    SetIsEmpty(items.empty());
    ListEntryViewModel* match = nullptr;
    if (remembered) {
        auto found = std::find_if(items.begin(), items.end(), [&](const ListEntryViewModel* item) {
            // Matched by database, since the new items are different objects from the one that was
            // selected.
            return ScrambleStore::Same(item->Scramble().Target, remembered->Target);
        });
        match = found == items.end() ? nullptr : *found;
    }
    SetSelected(match);
}

// The store's entry for the same database, or `saved` itself when the store no longer has one.
SavedScramble MainViewModel::Latest(const SavedScramble& saved) const {
    for (const SavedScramble& stored : hub_.Store->Scrambles())
        if (ScrambleStore::Same(stored.Target, saved.Target))
            return stored;
    return saved;
}

// Runs a change to the store. A file that cannot be written sets the error and gives false; any
// other failure passes on.
bool MainViewModel::TryStore(const std::function<void()>& change) {
    try {
        change();
        return true;
    } catch (const Desktop::Settings::FileAccessException& failure) {
        SetError(QStringLiteral("Could not save the list of scrambles: ") + ErrorText::Short(failure));
        return false;
    }
}

// Stores `saved`, then opens it in a fresh workspace. When storing fails, the list, the selection
// and the open workspace stay as they were and the error remains on show.
void MainViewModel::SaveAndShow(const SavedScramble& saved, const std::optional<SavedScramble>& replaced) {
    // Cleared before the attempt, so that an error TryStore sets is not wiped again.
    SetError(QString());
    SetMessage(QString());
    const bool stored = TryStore([&] {
        // Sales on A changed to Sales on B is a move. Sales changed to "sales" on the same server
        // is still the same database, and Save replaces that entry by itself.
        if (replaced && !ScrambleStore::Same(replaced->Target, saved.Target))
            hub_.Store->Move(*replaced, saved);  // one write: the moved entry is never lost
        else
            hub_.Store->Save(saved);
    });
    if (!stored)
        return;
    // Without this, Select would find the same database already open and keep the workspace with
    // its old choices.
    SetSelected(nullptr);  // closes the workspace: a save always opens a fresh one
    // With no selection there is nothing to select again, so the loop below looks for the saved
    // entry by its database.
    LoadScrambles();
    for (int i = 0; i < scrambles_->Count(); ++i) {
        if (ScrambleStore::Same(scrambles_->At(i)->Scramble().Target, saved.Target)) {
            SetSelected(scrambles_->At(i));
            break;
        }
    }
}

// ---- New scramble and change of database

void MainViewModel::ShowPicked(const Sql::SqlTarget& picked) {
    SavedScramble saved{.Target = picked};
    for (const SavedScramble& stored : hub_.Store->Scrambles()) {
        if (ScrambleStore::Same(stored.Target, picked)) {
            saved.Options = stored.Options;  // the choices stay; the sign-in is the new one
            break;
        }
    }
    SaveAndShow(saved);
}

QFuture<void> MainViewModel::NewScrambleAsync() {
    auto pick = std::make_shared<DatabasePicking::PickDatabaseViewModel>(
        hub_, QStringLiteral("The test or dev copy to scramble, never the live database"));
    // The continuation holds the view model, which has to outlive the window so that its result
    // can be read.
    return Async::Then(windows_.ShowPickDatabaseAsync(pick), this, [this, pick] {
        if (!pick->Result())
            return;
        ShowPicked(*pick->Result());
        // Shown after ShowPicked, because SaveAndShow clears the message.
        if (pick->Notice())
            ShowMessage(*pick->Notice());
    });
}

QFuture<void> MainViewModel::ChangeDatabaseAsync() {
    if (!selected_)
        return Async::Ready();
    // Copied before the window opens; the continuation must not depend on the selection, which may
    // have changed by then.
    const SavedScramble old = Latest(selected_->Scramble());
    auto pick = std::make_shared<DatabasePicking::PickDatabaseViewModel>(
        hub_, QStringLiteral("The copy to scramble, in place of ") + old.Name(), old.Target);
    return Async::Then(windows_.ShowPickDatabaseAsync(pick), this, [this, pick, old] {
        if (!pick->Result())
            return;
        // Only the target is exchanged, so the choices made for the old database go along to the
        // new one.
        SavedScramble moved = old;
        moved.Target = *pick->Result();
        // `old` tells SaveAndShow which entry to replace; without it the old database would stay
        // in the list beside the new one.
        SaveAndShow(moved, old);
        if (pick->Notice())
            ShowMessage(*pick->Notice());
    });
}

// ---- Project files

QFuture<void> MainViewModel::OpenProjectAsync(std::stop_token stop) {
    // Three steps, each of which can end it: the picker may give no path, loading may fail with a
    // sentence for the error line, and OpenProjectNamed may ask first.
    return Async::Then(windows_.PickProjectAsync(), this,
                       [this, stop](const std::optional<QString>& path) -> QFuture<void> {
                           if (!path)
                               return Async::Ready();
                           // The work gets its own copies of the path and the stop token and does
                           // not touch this object.
                           auto loaded = Async::Run([path = *path, stop] {
                               return CatchFileFailure([&] { return VeilworkProject::Load(path, stop); });
                           });
                           return Async::Then(loaded, this, [this](const FileOutcome<VeilworkProject>& outcome) {
                               if (!outcome.Value) {
                                   SetError(outcome.Error);
                                   return Async::Ready();
                               }
                               return OpenProjectNamed(SavedScramble::FromProject(*outcome.Value));
                           });
                       });
}

QFuture<void> MainViewModel::OpenProjectNamed(const SavedScramble& project) {
    const auto& stored = hub_.Store->Scrambles();
    // A database already in the list opens without a question, and the project's entry takes the
    // place of the stored one.
    if (std::any_of(stored.begin(), stored.end(),
                    [&](const SavedScramble& s) { return ScrambleStore::Same(s.Target, project.Target); })) {
        SaveAndShow(project);
        return Async::Ready();
    }
    // A project file comes from outside: connecting to a server it names,
    // with the user's own Windows or Entra ID sign-in, waits for a yes.
    const QString question = QStringLiteral("Open ") + project.Target.Database + QStringLiteral(" on ") +
                             project.Target.Server + QStringLiteral("?");
    return Async::Then(
        hub_.Dialogs->ConfirmAsync(question, QStringLiteral("This project names a database you have not used here.")),
        this, [this, project](bool yes) {
            // After a no, neither the store nor the selection has changed.
            if (yes)
                SaveAndShow(project);
        });
}

QFuture<void> MainViewModel::SaveProjectAsync(std::stop_token stop) {
    if (!selected_)
        return Async::Ready();
    // Taken from the store, so the file gets the choices last stored, not those the list item was
    // made with.
    const SavedScramble saved = Latest(selected_->Scramble());
    // The database's name need not be fit for a file name, so it goes through SafeName first.
    const QString suggested = Workspace::WorkspaceTexts::SafeName(saved.Name()) + QStringLiteral(".veilwork.json");
    return Async::Then(
        windows_.PickSaveProjectAsync(suggested), this,
        [this, saved, stop](const std::optional<QString>& path) -> QFuture<void> {
            if (!path)
                return Async::Ready();
            // From here on the full name counts: it is the one checked, asked about and written,
            // and it can differ from what the picker returned.
            const QString full = VeilworkProject::WithSuffix(*path);
            // The picker asked only about the name it gave.
            if (full == *path || !QFileInfo::exists(full))
                return SaveProjectTo(saved, full, stop);
            const QString question = QStringLiteral("Replace ") + QFileInfo(full).fileName() + QStringLiteral("?");
            const QString detail =
                QStringLiteral("A project file with that name is already there. Replacing it loses what it held.");
            return Async::Then(hub_.Dialogs->ConfirmAsync(question, detail), this,
                               [this, saved, full, stop](bool yes) {
                                   return yes ? SaveProjectTo(saved, full, stop) : Async::Ready();
                               });
        });
}

// Writes the project and reports on the error or message line. All arguments are copied into the
// work, so later changes to the list do not reach the file.
QFuture<void> MainViewModel::SaveProjectTo(const SavedScramble& saved, const QString& full, std::stop_token stop) {
    auto written = Async::Run([saved, full, stop] {
        return CatchFileFailure([&] { return VeilworkProject::Save(full, saved.Target, saved.Options, stop); });
    });
    return Async::Then(written, this, [this](const FileOutcome<QString>& outcome) {
        if (!outcome.Value) {
            SetError(outcome.Error);
            return;
        }
        // A success clears the error of an earlier attempt, which would otherwise stand beside the
        // new message.
        SetError(QString());
        ShowMessage(QStringLiteral("Saved the scramble to ") + *outcome.Value + QStringLiteral("."));
    });
}

// ---- Remove and forget

QFuture<void> MainViewModel::RemoveAsync() {
    if (!selected_)
        return Async::Ready();
    // A copy, since the item may be replaced while the question is open.
    const SavedScramble entry = selected_->Scramble();
    const QString question = QStringLiteral("Remove ") + entry.Name() + QStringLiteral(" from the list?");
    const QString detail =
        QStringLiteral("The database stays as it is; only Vantrel SQL Veilwork's list changes.");
    return Async::Then(hub_.Dialogs->ConfirmAsync(question, detail), this, [this, entry](bool yes) {
        // The store is touched only after a yes, and the list is rebuilt only when the store could
        // be written; otherwise the entry stays in view.
        if (yes && TryStore([&] { hub_.Store->Remove(entry); }))
            LoadScrambles();
    });
}

// Forgets the password but leaves the entry in the list; the next work that needs this login has
// to ask again.
void MainViewModel::ForgetPassword() {
    if (!selected_)
        return;
    const Sql::SqlTarget& target = selected_->Scramble().Target;
    // Without a SQL login and its user name there is no password to look up.
    if (target.SignIn != Sql::SqlSignIn::SqlLogin || !target.UserName || target.UserName->trimmed().isEmpty())
        return;
    hub_.Passwords->Forget(target.Server, *target.UserName);
}

// ---- The workspace's commands from the menu

QFuture<void> MainViewModel::RunOfWorkspace(AsyncCommand* command) {
    // The workspace's own command reports its failure; here it only ends.
    return Async::Catch<std::exception>(command->ExecuteAsync(), this, [](const std::exception&) {});
}

QFuture<void> MainViewModel::RefreshCurrentAsync() {
    // A read asked for while the workspace is busy is dropped, not queued.
    if (!current_ || current_->Status()->IsBusy())
        return Async::Ready();
    // The future ends normally even when the read fails, so the menu's command does not report the
    // failure a second time.
    return RunOfWorkspace(current_->ReadCommand());
}

// The workspace is checked again here because it can be null whatever the command's condition last
// said; the future is then finished at once.
QFuture<void> MainViewModel::PreviewAsync() {
    return current_ ? RunOfWorkspace(current_->PreviewCommand()) : Async::Ready();
}

QFuture<void> MainViewModel::ScrambleAsync() {
    return current_ ? RunOfWorkspace(current_->ScrambleCommand()) : Async::Ready();
}

}  // namespace Vantrel::App::Shell
