#pragma once
// The database-picking windows for the dialog host: the picking window and
// the SQL-login password window, and the password prompt the service hub
// asks through (Services::IPasswordPrompt), over the host's owner window.

#include "Desktop/Dialogs/DialogHost.h"
#include "app/Services/IPasswordPrompt.h"

#include <QObject>

#include <memory>

namespace Vantrel::App::DatabasePicking {

class PickDatabaseViewModel;

namespace PickDatabaseWindow {
// The window over `viewModel`, which the caller keeps: Escape and Cancel
// close it, a pick (IsDone) closes it, and closing it however it closes
// cancels the view model's listing and test and empties its password.
Desktop::Dialogs::DialogRequest Request(std::shared_ptr<PickDatabaseViewModel> viewModel);
}  // namespace PickDatabaseWindow

namespace PasswordWindow {
// The password window: it closes with a SqlPasswordAnswer, or with none on
// Cancel, Escape or its close box. Enter answers OK.
Desktop::Dialogs::DialogRequest Request(const QString& server, const QString& login, const QString& reason);
}  // namespace PasswordWindow

// The password window over the host's owner; with no owner the answer is
// none at once, as if the user had cancelled.
class PasswordPrompt : public Services::IPasswordPrompt {
public:
    explicit PasswordPrompt(Desktop::Dialogs::DialogHost& host) : host_(host) {}

    QFuture<std::optional<Services::SqlPasswordAnswer>> AskPasswordAsync(const QString& server, const QString& login,
                                                                         const QString& reason) override;

private:
    Desktop::Dialogs::DialogHost& host_;
};

}  // namespace Vantrel::App::DatabasePicking
