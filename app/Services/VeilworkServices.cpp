#include "app/Services/VeilworkServices.h"

#include "Core/Async/Async.h"
#include "Desktop/Settings/SettingsStore.h"
#include "Platform/Types/InvariantText.h"
#include "Desktop/ViewModels/AccountViewModel.h"
#include "Sql/SqlFailures.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringList>

namespace Vantrel::Veilwork::Desktop::Services {

std::optional<QString> VeilworkServices::TenantId() const { return Settings->Current().TenantId; }

std::shared_ptr<Sql::ISqlService> VeilworkServices::GetSqlService(const std::vector<Sql::SqlTarget>& targets,
                                                                  std::stop_token stop) const {
    bool entra = false;
    for (const Sql::SqlTarget& target : targets)
        entra = entra || target.SignIn == Sql::SqlSignIn::Entra;
    return GetSqlService(entra, std::move(stop));
}

std::shared_ptr<Sql::ISqlService> VeilworkServices::GetSqlService(bool entraNeeded, std::stop_token stop) const {
    if (!entraNeeded)
        return SqlServiceFactory(nullptr);
    return SqlServiceFactory(Account->GetCredential(std::move(stop)));
}

std::shared_ptr<Scrambler> VeilworkServices::CreateScrambler(const Sql::SqlTarget& target, std::stop_token stop) const {
    return std::make_shared<Scrambler>(GetSqlService(std::vector<Sql::SqlTarget>{target}, std::move(stop)));
}

std::optional<QString> VeilworkServices::RememberPassword(const QString& server, const QString& user,
                                                          const QString& password, bool remember) const {
    try {
        Passwords->Set(server, user, password, remember);
        return std::nullopt;
    } catch (const Sql::InvalidOperationException& failure) {
        return failure.Message();
    }
}

namespace {

struct Login {
    QString Server;
    QString User;
};

// Asks for the password of each login from `at` on that the cache does not
// hold, one prompt after the other; false at the first cancelled prompt.
QFuture<bool> AskFrom(const VeilworkServices& hub, std::shared_ptr<const std::vector<Login>> logins, size_t at,
                      std::optional<QString> reason) {
    for (; at < logins->size(); ++at) {
        const Login& login = (*logins)[at];
        if (hub.Passwords->Get(login.Server, login.User))
            continue;
        return Core::Async::Then(
            hub.Windows->AskPasswordAsync(login.Server, login.User, reason.value_or(QString())),
            QCoreApplication::instance(),
            [&hub, logins, at, reason](const std::optional<SqlPasswordAnswer>& answer) -> QFuture<bool> {
                if (!answer)
                    return Core::Async::Ready(false);
                const Login& asked = (*logins)[at];
                // A secret store that refused to remember it: the password is
                // kept for this run all the same, and the work goes on.
                hub.RememberPassword(asked.Server, asked.User, answer->Password, answer->Remember);
                return AskFrom(hub, logins, at + 1, reason);
            });
    }
    return Core::Async::Ready(true);
}

}  // namespace

QFuture<bool> VeilworkServices::EnsurePasswordsAsync(const std::vector<Sql::SqlTarget>& targets,
                                                     const std::optional<QString>& reason) {
    auto logins = std::make_shared<std::vector<Login>>();
    QSet<QString> seen;
    for (const Sql::SqlTarget& target : targets) {
        if (target.SignIn != Sql::SqlSignIn::SqlLogin || !target.UserName || target.UserName->trimmed().isEmpty())
            continue;
        Login login{target.Server.trimmed(), target.UserName->trimmed()};
        const QString key = Platform::InvariantText::ToLower(login.Server) + u'|' + Platform::InvariantText::ToLower(login.User);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        logins->push_back(std::move(login));
    }
    return AskFrom(*this, logins, 0, reason);
}

QString VeilworkServices::Describe(const Sql::SqlTarget& target) {
    QStringList parts{target.Server};
    if (target.SignIn == Sql::SqlSignIn::Windows)
        parts << QStringLiteral("Windows sign-in");
    else if (target.SignIn == Sql::SqlSignIn::SqlLogin)
        parts << QStringLiteral("SQL login ") + target.UserName.value_or(QString());
    if (target.TrustServerCertificate)
        parts << QStringLiteral("trusts its certificate");
    return parts.join(QStringLiteral(", "));
}

}  // namespace Vantrel::Veilwork::Desktop::Services
