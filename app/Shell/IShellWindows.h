#pragma once
// The windows the main view model opens: the database-picking window and
// the project file pickers, each modal over the current owner window. With
// no owner window nothing is shown and the answer is empty at once, as if
// the user had cancelled. The shell's windows answer them (ShellWindows);
// tests give a script.

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace Vantrel::App::DatabasePicking {
class PickDatabaseViewModel;
}

namespace Vantrel::App::Shell {

class IShellWindows {
public:
    virtual ~IShellWindows() = default;

    // Finishes when the window closes; the caller reads the view model.
    virtual QFuture<void> ShowPickDatabaseAsync(std::shared_ptr<DatabasePicking::PickDatabaseViewModel> viewModel) = 0;
    // The local path of the project file to open, or none.
    virtual QFuture<std::optional<QString>> PickProjectAsync() = 0;
    // The local path to save the project to, or none.
    virtual QFuture<std::optional<QString>> PickSaveProjectAsync(const QString& suggestedName) = 0;

protected:
    IShellWindows() = default;
    IShellWindows(const IShellWindows&) = default;
    IShellWindows& operator=(const IShellWindows&) = default;
};

}  // namespace Vantrel::App::Shell
