/*
 * Turns the password window's OK and Cancel into one optional answer passed to a callback. Both
 * routes empty the password property first and call the callback last, since the callback closes
 * the window. The buttons' commands and the request's Enter and Escape handlers all end in the
 * same two methods.
 */
#include "app/DatabasePicking/PasswordPromptViewModel.h"

namespace Vantrel::App::DatabasePicking {

using Desktop::ViewModels::Command;

PasswordPromptViewModel::PasswordPromptViewModel(const QString& server, const QString& login, const QString& reason,
                                                 QObject* parent)
        : ViewModelBase(parent),
          heading_(QStringLiteral("Password for ") + login + QStringLiteral(" on ") + server),
          reason_(reason.trimmed().isEmpty() ? QString() : reason) {
    ok_ = Command::Make(this, [this] { Ok(); });
    cancel_ = Command::Make(this, [this] { Cancel(); });
}

QVariantMap PasswordPromptViewModel::Texts() const {
    return {
        {QStringLiteral("title"), QStringLiteral("SQL login password")},
        {QStringLiteral("passwordPlaceholder"), QStringLiteral("Password")},
        {QStringLiteral("showPassword"), QStringLiteral("Show the password")},
        {QStringLiteral("hidePassword"), QStringLiteral("Hide the password")},
        {QStringLiteral("remember"), QStringLiteral("Remember it in the system's secure store")},
        {QStringLiteral("note"),
         QStringLiteral("Vantrel gives it to SQL Server only. Without Remember, it is kept until the app closes. It "
                        "is never written to a file or log.")},
        {QStringLiteral("ok"), QStringLiteral("OK")},
        {QStringLiteral("cancel"), QStringLiteral("Cancel")},
    };
}

void PasswordPromptViewModel::Ok() {
    if (password_.isEmpty()) {
        emit focusPasswordRequested();
        return;
    }
    // The answer takes its copy of the password before the next line empties the box; the other
    // order would send an empty password.
    const Services::SqlPasswordAnswer answer{password_, remember_};
    SetPassword(QStringLiteral(""));
    // No callback is set until the window has opened, so an earlier call empties the box and
    // answers nothing.
    if (answer_)
        answer_(answer);
}

void PasswordPromptViewModel::Cancel() {
    SetPassword(QStringLiteral(""));
    if (answer_)
        answer_(std::nullopt);
}

}  // namespace Vantrel::App::DatabasePicking
