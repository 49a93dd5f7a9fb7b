#pragma once
// How the service hub asks for a SQL login's password before database work:
// a modal prompt over the current owner window. The database-picking
// windows answer it (DatabasePicking::PasswordPrompt); tests give a script.

#include "app/Services/SqlPasswordAnswer.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace Vantrel::App::Services {

class IPasswordPrompt {
public:
    virtual ~IPasswordPrompt() = default;

    // The password and whether to remember it; none when cancelled, and at
    // once when no window can own the prompt. `reason`, when not blank, is
    // shown with the question.
    virtual QFuture<std::optional<SqlPasswordAnswer>> AskPasswordAsync(const QString& server, const QString& login,
                                                                       const QString& reason) = 0;

protected:
    IPasswordPrompt() = default;
    IPasswordPrompt(const IPasswordPrompt&) = default;
    IPasswordPrompt& operator=(const IPasswordPrompt&) = default;
};

}  // namespace Vantrel::App::Services
