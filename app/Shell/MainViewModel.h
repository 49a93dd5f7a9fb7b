#pragma once
// The main window's view model: the list of saved scrambles, the selected
// one and its open workspace, the application's commands (new scramble,
// change database, open and save a project, remove, forget a password, read
// again, preview, scramble, the assistant's dock), the window's error and
// message lines, and the context the assistant is given.
//
// At most one workspace is open: the one of the selected entry. Selecting
// another database makes a new workspace and starts its read at once (a
// read still running in the old one is cancelled first); a save of the
// selected entry builds it afresh.

#include "Assistant/AssistantRecords.h"
#include "Desktop/ViewModels/Command.h"
#include "Desktop/ViewModels/ListModel.h"
#include "Desktop/ViewModels/ViewModelBase.h"
#include "app/Services/SavedScramble.h"
#include "app/Shell/ListEntryViewModel.h"

#include <qqmlintegration.h>
#include <QFuture>
#include <QMetaObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <stop_token>

// The properties' types, for the generated code only.
Q_MOC_INCLUDE("Desktop/Assistant/ViewModels/AssistantViewModel.h")
Q_MOC_INCLUDE("Desktop/ViewModels/AccountViewModel.h")
Q_MOC_INCLUDE("app/Workspace/WorkspaceViewModel.h")

namespace Vantrel::Desktop::ViewModels {
class AccountViewModel;
class AssistantViewModel;
}  // namespace Vantrel::Desktop::ViewModels
namespace Vantrel::App::Services {
class VeilworkServices;
}
namespace Vantrel::App::Workspace {
class IConfirmationWindow;
class WorkspaceViewModel;
}  // namespace Vantrel::App::Workspace

namespace Vantrel::App::Shell {

class IShellWindows;

class MainViewModel : public Desktop::ViewModels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the main view model.")
    Q_PROPERTY(Vantrel::Desktop::ViewModels::ListModel* scrambles READ ScramblesModel CONSTANT)
    Q_PROPERTY(Vantrel::App::Shell::ListEntryViewModel* selected READ Selected WRITE SetSelected NOTIFY SelectedChanged)
    Q_PROPERTY(int selectedIndex READ SelectedIndex WRITE SetSelectedIndex NOTIFY SelectedChanged)
    Q_PROPERTY(Vantrel::App::Workspace::WorkspaceViewModel* current READ Current NOTIFY CurrentChanged)
    Q_PROPERTY(bool isEmpty READ IsEmpty NOTIFY IsEmptyChanged)
    Q_PROPERTY(QString error READ Error NOTIFY ErrorChanged)
    Q_PROPERTY(QString message READ Message WRITE SetMessage NOTIFY MessageChanged)
    Q_PROPERTY(bool showAssistant READ ShowAssistant WRITE SetShowAssistant NOTIFY ShowAssistantChanged)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AssistantViewModel* assistant READ Assistant CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AccountViewModel* account READ Account CONSTANT)
    Q_PROPERTY(bool isSqlLogin READ IsSqlLogin NOTIFY SelectedChanged)
    Q_PROPERTY(bool isScrambling READ IsScrambling NOTIFY IsScramblingChanged)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* toggleAssistantCommand READ ToggleAssistantCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* newScrambleCommand READ NewScrambleCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* changeDatabaseCommand READ ChangeDatabaseCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* openProjectCommand READ OpenProjectCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* saveProjectCommand READ SaveProjectCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* removeCommand READ RemoveCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* forgetPasswordCommand READ ForgetPasswordCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* previewCommand READ PreviewCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* scrambleCommand READ ScrambleCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* refreshCurrentCommand READ RefreshCurrentCommand CONSTANT)

public:
    using Items = Desktop::ViewModels::ObjectListModel<ListEntryViewModel>;

    // Makes the assistant's conversation over the hub's assistant service,
    // with this application's actions on the open workspace; loads the list
    // from the hub's store and follows the settings' saves. Its windows open
    // through `windows`; a workspace asks for its confirmation through
    // `confirmation`.
    MainViewModel(Services::VeilworkServices& hub, IShellWindows& windows, Workspace::IConfirmationWindow& confirmation,
                  QObject* parent = nullptr);
    ~MainViewModel() override;

    // ---- State

    // One entry per saved scramble, in the store's order.
    Items& Scrambles() const { return *scrambles_; }
    Desktop::ViewModels::ListModel* ScramblesModel() const { return scrambles_; }
    ListEntryViewModel* Selected() const { return selected_; }
    void SetSelected(ListEntryViewModel* item);
    // The selected entry's place in the list, -1 for none.
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    // The open workspace, or none.
    Workspace::WorkspaceViewModel* Current() const { return current_; }
    bool IsEmpty() const { return isEmpty_; }
    // The error line of the list area; none (a null QString) when clear.
    QString Error() const { return error_; }
    // The status message; none when clear.
    QString Message() const { return message_; }
    void SetMessage(const QString& message);
    // Says `message` in the status bar even when it is the message already:
    // another note of the window may have spoken since, and the bar shows
    // only the last one spoken.
    void ShowMessage(const QString& message);
    bool ShowAssistant() const { return showAssistant_; }
    void SetShowAssistant(bool show);
    Desktop::ViewModels::AccountViewModel* Account() const;
    // An entry is selected and signs in with a SQL login.
    bool IsSqlLogin() const;
    // The open workspace is scrambling.
    bool IsScrambling() const;
    // The assistant's conversation.
    Desktop::ViewModels::AssistantViewModel* Assistant() const { return assistant_; }

    // ---- Commands

    Desktop::ViewModels::Command* ToggleAssistantCommand() const { return toggleAssistant_; }
    Desktop::ViewModels::AsyncCommand* NewScrambleCommand() const { return newScramble_; }
    Desktop::ViewModels::AsyncCommand* ChangeDatabaseCommand() const { return changeDatabase_; }
    Desktop::ViewModels::AsyncCommand* OpenProjectCommand() const { return openProject_; }
    Desktop::ViewModels::AsyncCommand* SaveProjectCommand() const { return saveProject_; }
    Desktop::ViewModels::AsyncCommand* RemoveCommand() const { return remove_; }
    Desktop::ViewModels::Command* ForgetPasswordCommand() const { return forgetPassword_; }
    Desktop::ViewModels::AsyncCommand* PreviewCommand() const { return preview_; }
    Desktop::ViewModels::AsyncCommand* ScrambleCommand() const { return scramble_; }
    Desktop::ViewModels::AsyncCommand* RefreshCurrentCommand() const { return refreshCurrent_; }

    // The window's fixed texts.
    QVariantMap Texts() const override;

    // ---- Operations

    // Refreshes the account's signed-in state; a failure becomes the
    // account's error line. Never fails.
    QFuture<void> StartAsync();
    // What the assistant is told about the tool and the open workspace: its
    // database, the selected table, the plan and the settings.
    Vantrel::Assistant::AssistantContext AssistantContext() const;

    QFuture<void> NewScrambleAsync();
    QFuture<void> ChangeDatabaseAsync();
    QFuture<void> OpenProjectAsync(std::stop_token stop);
    QFuture<void> SaveProjectAsync(std::stop_token stop);
    QFuture<void> RemoveAsync();
    void ForgetPassword();
    QFuture<void> RefreshCurrentAsync();
    QFuture<void> PreviewAsync();
    QFuture<void> ScrambleAsync();

    // Builds the list afresh from the store, keeping the selection.
    void LoadScrambles();
    // Stores `saved` (in place of `replaced` when given: its entry moves to
    // saved's target in one write), then shows it, selected, in a new
    // workspace. A failed write changes nothing but Error.
    void SaveAndShow(const Services::SavedScramble& saved,
                     const std::optional<Services::SavedScramble>& replaced = std::nullopt);
    // The stored entry for saved's database, or `saved` when there is none.
    Services::SavedScramble Latest(const Services::SavedScramble& saved) const;
    // Runs `change` (calls of the store); a list file that cannot be written
    // ends in Error and false. Other failures pass on.
    bool TryStore(const std::function<void()>& change);

    // "Azure SQL" for a server name of Azure SQL Database's public cloud, as
    // stored; "SQL Server" otherwise.
    static QString PlatformOf(const QString& server);

signals:
    void SelectedChanged();
    void CurrentChanged();
    void IsEmptyChanged();
    void ErrorChanged();
    void MessageChanged();
    void ShowAssistantChanged();
    void IsScramblingChanged();

private:
    void SetCurrent(Workspace::WorkspaceViewModel* workspace);
    void SetError(const QString& error);
    void SetIsEmpty(bool empty);
    // The reaction to a new selection: keep, replace or close the workspace.
    void Select(ListEntryViewModel* item);
    void OnSettingsChanged();
    void OnWorkspaceScrambling();
    void ReevaluatePreviewAndScramble();
    // Shows a picked target: a new entry, or the stored entry of the same
    // database with the new target.
    void ShowPicked(const Sql::SqlTarget& picked);
    QFuture<void> SaveProjectTo(const Services::SavedScramble& saved, const QString& full, std::stop_token stop);
    // A project's target the list does not hold: ask before connecting.
    QFuture<void> OpenProjectNamed(const Services::SavedScramble& project);
    // A workspace command's run, with its failure left to that command.
    QFuture<void> RunOfWorkspace(Desktop::ViewModels::AsyncCommand* command);

    Services::VeilworkServices& hub_;
    IShellWindows& windows_;
    Workspace::IConfirmationWindow& confirmation_;
    Items* scrambles_;
    Desktop::ViewModels::AssistantViewModel* assistant_ = nullptr;
    ListEntryViewModel* selected_ = nullptr;
    Workspace::WorkspaceViewModel* current_ = nullptr;
    QList<QMetaObject::Connection> workspaceHooks_;
    bool isEmpty_ = true;
    QString error_;
    QString message_;
    bool showAssistant_ = false;

    Desktop::ViewModels::Command* toggleAssistant_;
    Desktop::ViewModels::AsyncCommand* newScramble_;
    Desktop::ViewModels::AsyncCommand* changeDatabase_;
    Desktop::ViewModels::AsyncCommand* openProject_;
    Desktop::ViewModels::AsyncCommand* saveProject_;
    Desktop::ViewModels::AsyncCommand* remove_;
    Desktop::ViewModels::Command* forgetPassword_;
    Desktop::ViewModels::AsyncCommand* preview_;
    Desktop::ViewModels::AsyncCommand* scramble_;
    Desktop::ViewModels::AsyncCommand* refreshCurrent_;
};

}  // namespace Vantrel::App::Shell
