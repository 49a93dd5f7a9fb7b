#pragma once
// The windows the main view model opens (IShellWindows): the
// database-picking window and the project file pickers, each over the
// dialog host's owner window (the most recently opened window still open,
// else the main window). With no owner nothing shows and the answer is
// empty, as if the user had cancelled.

#include "Desktop/ViewModels/IFilePicker.h"
#include "app/Shell/IShellWindows.h"

#include <QObject>

namespace Vantrel::Desktop::Dialogs {
class DialogHost;
}

namespace Vantrel::App::Shell {

class ShellWindows : public QObject, public IShellWindows {
    Q_OBJECT

public:
    ShellWindows(Desktop::Dialogs::DialogHost& host, Desktop::ViewModels::IFilePicker& picker,
                 QObject* parent = nullptr);

    QFuture<void> ShowPickDatabaseAsync(std::shared_ptr<DatabasePicking::PickDatabaseViewModel> viewModel) override;
    QFuture<std::optional<QString>> PickProjectAsync() override;
    QFuture<std::optional<QString>> PickSaveProjectAsync(const QString& suggestedName) override;

    // The pickers' requests.
    static Desktop::ViewModels::FilePickerRequest OpenProjectRequest();
    static Desktop::ViewModels::FilePickerRequest SaveProjectRequest(const QString& suggestedName);

private:
    static QFuture<std::optional<QString>> Picked(const QFuture<QString>& path, QObject* receiver);

    Desktop::Dialogs::DialogHost& host_;
    Desktop::ViewModels::IFilePicker& picker_;
};

}  // namespace Vantrel::App::Shell
