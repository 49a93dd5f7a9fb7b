#pragma once
// The application's window opener: the database-picking window, the
// SQL-login password window, the scramble confirmation and the project file
// pickers, each over the owner window the Owner rule names (the most
// recently opened window still open, else the main window). With no owner
// nothing shows and the answer is empty, as if the user had cancelled.

#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/ViewModels/IFilePicker.h"
#include "app/Services/IVeilworkWindows.h"

#include <QObject>
#include <QQuickWindow>

#include <functional>
#include <memory>

namespace Vantrel::App::Shell {

// The dialog requests of the application's own windows.
namespace PickDatabaseWindow {
// The window over `viewModel`, which the caller keeps: Escape and Cancel
// close it, a pick (IsDone) closes it, and closing it however it closes
// cancels the view model's listing and test and empties its password.
Desktop::Dialogs::DialogRequest Request(std::shared_ptr<DatabasePicking::PickDatabaseViewModel> viewModel);
}  // namespace PickDatabaseWindow

namespace PasswordWindow {
// The password window: it closes with a SqlPasswordAnswer, or with none on
// Cancel, Escape or its close box. Enter answers OK.
Desktop::Dialogs::DialogRequest Request(const QString& server, const QString& login,
                                                 const QString& reason);
}  // namespace PasswordWindow

class VeilworkWindows : public QObject, public Services::IVeilworkWindows {
    Q_OBJECT

public:
    using ScrambleWindowRequest = std::function<Desktop::Dialogs::DialogRequest(
        std::shared_ptr<Workspace::ScrambleChoicesViewModel> viewModel)>;

    VeilworkWindows(Desktop::Dialogs::DialogHost& host, Desktop::ViewModels::IFilePicker& picker,
                    QObject* parent = nullptr);

    // The window to own the next dialog, or none. Starts as the host's own
    // rule.
    std::function<QQuickWindow*()> Owner;
    // Makes the scramble confirmation's window for its view model; the
    // workspace's confirmation window sets it. Without one the confirmation
    // ends at once, as if cancelled.
    ScrambleWindowRequest ScrambleWindow;

    QFuture<void> ShowPickDatabaseAsync(std::shared_ptr<DatabasePicking::PickDatabaseViewModel> viewModel) override;
    QFuture<std::optional<Services::SqlPasswordAnswer>> AskPasswordAsync(const QString& server, const QString& login,
                                                                         const QString& reason) override;
    QFuture<void> ShowScrambleAsync(std::shared_ptr<Workspace::ScrambleChoicesViewModel> viewModel) override;
    QFuture<std::optional<QString>> PickProjectAsync() override;
    QFuture<std::optional<QString>> PickSaveProjectAsync(const QString& suggestedName) override;

    // The pickers' requests.
    static Desktop::ViewModels::FilePickerRequest OpenProjectRequest();
    static Desktop::ViewModels::FilePickerRequest SaveProjectRequest(const QString& suggestedName);

private:
    // Shows `request` modally over `owner`; finishes when it closes.
    QFuture<void> ShowModal(const Desktop::Dialogs::DialogRequest& request, QQuickWindow* owner);
    static QFuture<std::optional<QString>> Picked(const QFuture<QString>& path, QObject* receiver);

    Desktop::Dialogs::DialogHost& host_;
    Desktop::ViewModels::IFilePicker& picker_;
};

}  // namespace Vantrel::App::Shell
