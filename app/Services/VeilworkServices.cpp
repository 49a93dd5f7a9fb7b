/*
 * Makes SQL services and engines for the view models and sees to the passwords that SQL logins
 * need. Work on a set of targets first gets its missing passwords through EnsurePasswordsAsync,
 * one prompt after another, and then a service through GetSqlService or CreateScrambler. The two
 * halves belong on different threads: the prompts on the UI thread, the making of a service on a
 * worker. The password store that Passwords points to is shared by the prompts and the direct
 * calls that keep a password.
 */
#include "app/Services/VeilworkServices.h"

#include "Core/Async/Async.h"
#include "Core/Identity/AccountCredential.h"
#include "Desktop/Settings/SettingsStore.h"
#include "Platform/Types/InvariantText.h"
#include "Sql/SqlFailures.h"
#include "app/Services/IPasswordPrompt.h"

#include <QSet>
#include <QStringList>

namespace Vantrel::App::Services {

std::optional<QString> VeilworkServices::TenantId() const { return Settings->Current().TenantId; }

std::shared_ptr<Sql::ISqlService> VeilworkServices::GetSqlService(const std::vector<Sql::SqlTarget>& targets,
                                                                  std::stop_token stop) const {
    bool entra = false;
    // One Entra ID target is enough for the whole service to carry the credential.
    for (const Sql::SqlTarget& target : targets)
        entra = entra || target.SignIn == Sql::SqlSignIn::Entra;
    return GetSqlService(entra, std::move(stop));
}

std::shared_ptr<Sql::ISqlService> VeilworkServices::GetSqlService(bool entraNeeded, std::stop_token stop) const {
    // Without an Entra ID target the account is not touched, so SQL logins and Windows sign-ins
    // work with nobody signed in.
    if (!entraNeeded)
        return SqlServiceFactory(nullptr);
    return SqlServiceFactory(Credential->Get(Settings->Current().UseAzureCli, std::move(stop)));
}

std::shared_ptr<Scrambler> VeilworkServices::CreateScrambler(const Sql::SqlTarget& target, std::stop_token stop) const {
    // The engine refers to the service, so the Scrambler holds both; its shared pointer keeps them
    // together for as long as the work lasts.
    return std::make_shared<Scrambler>(GetSqlService(std::vector<Sql::SqlTarget>{target}, std::move(stop)));
}

std::optional<QString> VeilworkServices::RememberPassword(const QString& server, const QString& user,
                                                          const QString& password, bool remember) const {
    try {
        Passwords->Set(server, user, password, remember);
        return std::nullopt;
    } catch (const Sql::InvalidOperationException& failure) {
        // Only this failure becomes a message for the user; others pass on to the caller.
        return failure.Message();
    }
}

void VeilworkServices::KeepPassword(const QString& server, const QString& user, const QString& password) const {
    Passwords->Keep(server, user, password);
}

QFuture<bool> VeilworkServices::EnsurePasswordsAsync(const std::vector<Sql::SqlTarget>& targets,
                                                     const std::optional<QString>& reason) {
    auto logins = std::make_shared<std::vector<Login>>();
    QSet<QString> seen;
    for (const Sql::SqlTarget& target : targets) {
        // Other sign-ins need no password, and a login without a user name gives nothing to ask
        // for.
        if (target.SignIn != Sql::SqlSignIn::SqlLogin || !target.UserName || target.UserName->trimmed().isEmpty())
            continue;
        Login login{target.Server.trimmed(), target.UserName->trimmed()};
        // "SRV1 " with "Sa" and "srv1" with "sa" both give "srv1|sa", so the user is asked once.
        const QString key = Platform::InvariantText::ToLower(login.first) + u'|' +
                            Platform::InvariantText::ToLower(login.second);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        logins->push_back(std::move(login));
    }
    return AskFrom(std::move(logins), 0, reason);
}

// Handles one login per prompt and calls itself with the next index from the continuation. With
// three logins of which the second has a password, it asks for index 0, skips 1, asks for 2, and
// ends with true at 3.
QFuture<bool> VeilworkServices::AskFrom(std::shared_ptr<const std::vector<Login>> logins, size_t next,
                                        std::optional<QString> reason) {
    for (; next < logins->size(); ++next) {
        const auto& [server, user] = (*logins)[next];
        if (Passwords->Get(server, user))
            continue;
        QFuture<std::optional<SqlPasswordAnswer>> asked =
            PasswordPrompt->AskPasswordAsync(server, user, reason.value_or(QString()));
        // The continuation shares ownership of the list, which must outlive this call while the
        // prompt is open.
        return Core::Async::Then(
            asked, Receiver(),
            [this, logins, next, reason](const std::optional<SqlPasswordAnswer>& answer) -> QFuture<bool> {
                if (!answer)
                    return Core::Async::Ready(false);  // cancelled: the later logins are not asked for
                const auto& [server, user] = (*logins)[next];
                // A secret store that cannot take it is no reason to stop:
                // the password is kept for this run all the same.
                RememberPassword(server, user, answer->Password, answer->Remember);
                return AskFrom(logins, next + 1, reason);
            });
    }
    return Core::Async::Ready(true);
}

QObject* VeilworkServices::Receiver() {
    // Made on first use, so the object belongs to the thread that asks first, which is the UI
    // thread.
    if (!receiver_)
        receiver_ = std::make_unique<QObject>();
    return receiver_.get();
}

QString VeilworkServices::Describe(const Sql::SqlTarget& target) {
    // Entra ID sign-in adds no words of its own. A SQL login may read "srv1, SQL login sa, trusts
    // its certificate".
    QStringList parts{target.Server};
    if (target.SignIn == Sql::SqlSignIn::Windows)
        parts << QStringLiteral("Windows sign-in");
    else if (target.SignIn == Sql::SqlSignIn::SqlLogin)
        parts << QStringLiteral("SQL login ") + target.UserName.value_or(QString());
    if (target.TrustServerCertificate)
        parts << QStringLiteral("trusts its certificate");
    return parts.join(QStringLiteral(", "));
}

}  // namespace Vantrel::App::Services
