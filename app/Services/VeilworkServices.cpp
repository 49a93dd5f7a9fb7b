#include "app/Services/VeilworkServices.h"

#include "Desktop/Settings/SettingsStore.h"
#include "Desktop/ViewModels/AccountViewModel.h"
#include "Sql/SqlFailures.h"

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
