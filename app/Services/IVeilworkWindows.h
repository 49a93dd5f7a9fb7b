#pragma once
// The application's window opener: the database-picking window, the SQL-login
// password prompt, the scramble confirmation and the project file pickers,
// each modal over the current owner window. With no owner window nothing is
// shown and the answer is empty at once, as if the user had cancelled.

#include "app/Services/SqlPasswordAnswer.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace Vantrel::App::DatabasePicking {
class PickDatabaseViewModel;
}
namespace Vantrel::App::Workspace {
class ScrambleChoicesViewModel;
}

namespace Vantrel::App::Services {

class IVeilworkWindows {
public:
    virtual ~IVeilworkWindows() = default;

    // Finishes when the window closes; the caller reads the view model.
    virtual QFuture<void> ShowPickDatabaseAsync(std::shared_ptr<DatabasePicking::PickDatabaseViewModel> viewModel) = 0;
    // The password and whether to remember it; none when cancelled.
    virtual QFuture<std::optional<SqlPasswordAnswer>> AskPasswordAsync(const QString& server, const QString& login,
                                                                       const QString& reason) = 0;
    // Finishes when the window closes; the caller reads the view model.
    virtual QFuture<void> ShowScrambleAsync(std::shared_ptr<Workspace::ScrambleChoicesViewModel> viewModel) = 0;
    // The local path of the project file to open, or none.
    virtual QFuture<std::optional<QString>> PickProjectAsync() = 0;
    // The local path to save the project to, or none.
    virtual QFuture<std::optional<QString>> PickSaveProjectAsync(const QString& suggestedName) = 0;

protected:
    IVeilworkWindows() = default;
    IVeilworkWindows(const IVeilworkWindows&) = default;
    IVeilworkWindows& operator=(const IVeilworkWindows&) = default;
};

}  // namespace Vantrel::App::Services
