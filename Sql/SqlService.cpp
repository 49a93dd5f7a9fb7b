// Opening a target's connection with one of the three sign-ins, and reading
// its schema.

#include "Sql/SqlService.h"

#include "Core/Diagnostics/DiagnosticLog.h"
#include "Core/Diagnostics/Elapsed.h"
#include "Platform/Tds/SecureString.h"
#include "Platform/Tds/SqlErrors.h"
#include "Sql/AzureSql.h"
#include "Sql/Schema/SchemaReader.h"
#include "Sql/SqlFailures.h"
#include "Sql/SqlPasswordRequiredException.h"

#include <QUrl>

#include <chrono>

namespace Vantrel::Sql {

using Core::Diagnostics::DiagnosticLog;
using Core::Diagnostics::detail::ElapsedMilliseconds;
using Platform::Tds::SqlConnection;

namespace {

const QString LogCategory = QStringLiteral("Sql");
constexpr int LoginFailed = 18456;
constexpr int ConnectTimeoutSeconds = 60;

bool IsBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

SqlService::SqlService(std::shared_ptr<Core::Identity::TokenCredential> credential,
                       std::shared_ptr<SqlPasswords> passwords, ResourceGraphFactory resourceGraph)
        : credential_(std::move(credential)),
          passwords_(std::move(passwords)),
          resourceGraphFactory_(std::move(resourceGraph)) {}

Platform::Tds::SqlConnectionStringBuilder SqlService::BuildConnectionString(const SqlTarget& target) {
    if (target.Server.trimmed().isEmpty())
        throw ArgumentException(QStringLiteral("Enter the server's name."), QStringLiteral("Target.Server"));
    if (target.Database.trimmed().isEmpty())
        throw ArgumentException(QStringLiteral("Enter the database's name."), QStringLiteral("Target.Database"));
    Platform::Tds::SqlConnectionStringBuilder settings;
    settings.DataSource = target.Server.trimmed();
    settings.InitialCatalog = target.Database.trimmed();
    settings.Encrypt = true;
    settings.TrustServerCertificate = target.TrustServerCertificate;
    settings.IntegratedSecurity = target.SignIn == SqlSignIn::Windows;
    settings.ApplicationName = QStringLiteral("Vantrel");
    settings.ConnectTimeout = ConnectTimeoutSeconds;
    return settings;
}

Platform::Tds::SqlCredential SqlService::CreateLoginCredential(const SqlTarget& target) const {
    if (IsBlank(target.UserName))
        throw ArgumentException(QStringLiteral("A SQL login needs a user name."), QStringLiteral("Target"));
    const QString userName = target.UserName->trimmed();
    const std::optional<QString> password = passwords_->Get(target.Server, userName);
    if (!password)
        throw SqlPasswordRequiredException(target.Server.trimmed(), userName, false);
    auto secure = std::make_shared<Platform::Tds::SecureString>(*password);
    secure->MakeReadOnly();
    return Platform::Tds::SqlCredential(userName, std::move(secure));
}

std::shared_ptr<Core::Identity::TokenCredential> SqlService::GetCredential() const {
    if (!credential_)
        throw InvalidOperationException(
            QStringLiteral("Sign in to Vantrel first. Entra sign-in to SQL and listing Azure databases need it."));
    return credential_;
}

Platform::Tds::AccessToken SqlService::GetAccessToken(Core::Identity::TokenCredential& credential,
                                                      const QString& resource, const QString& authority,
                                                      std::stop_token stop) {
    // The server names both; a token for anything but Azure SQL could be used
    // in the user's name elsewhere.
    const std::optional<QString> scope = AzureSql::SqlScope(resource);
    const std::optional<QString> tenant = AzureSql::EntraTenant(authority);
    if (!scope || !tenant)
        throw VantrelException(QStringLiteral("The server asked for an Entra ID token for \"") + resource +
                               QStringLiteral("\" from \"") + authority +
                               QStringLiteral("\", which is not Azure SQL signing in through Microsoft Entra ID, so "
                                              "Vantrel did not ask for one. Check that the server name is the Azure "
                                              "SQL server you meant."));
    const Core::Identity::TokenRequestContext context{{*scope}, *tenant};
    const Core::Identity::AccessToken token = credential.GetToken(context, std::move(stop));
    return Platform::Tds::AccessToken{token.Token, token.ExpiresOn};
}

std::optional<QString> SqlService::TenantFromAuthority(const QString& authority) {
    const QUrl url(authority, QUrl::StrictMode);
    if (authority.isEmpty() || !url.isValid() || url.isRelative())
        return std::nullopt;
    QString tenant = AzureSql::TenantOfPath(url.path());
    if (tenant.isEmpty())
        return std::nullopt;
    return tenant;
}

QString SqlService::Describe(const SqlTarget& target) {
    QString signIn;
    switch (target.SignIn) {
    case SqlSignIn::SqlLogin: signIn = QStringLiteral("a SQL login"); break;
    case SqlSignIn::Windows: signIn = QStringLiteral("Windows sign-in"); break;
    case SqlSignIn::Entra: signIn = QStringLiteral("Entra"); break;
    }
    return target.Database + QStringLiteral(" on ") + target.Server + QStringLiteral(" with ") + signIn +
           (target.TrustServerCertificate ? QStringLiteral(", trusting its certificate") : QString());
}

std::unique_ptr<SqlConnection> SqlService::Open(const SqlTarget& target, std::stop_token stop) {
    auto connection = std::make_unique<SqlConnection>(BuildConnectionString(target));
    if (target.SignIn == SqlSignIn::Entra) {
        std::shared_ptr<Core::Identity::TokenCredential> credential = GetCredential();
        connection->SetAccessTokenCallback(
            [credential](const QString& resource, const QString& authority, std::stop_token callbackStop) {
                return GetAccessToken(*credential, resource, authority, std::move(callbackStop));
            });
    } else if (target.SignIn == SqlSignIn::SqlLogin) {
        connection->SetCredential(CreateLoginCredential(target));
    }

    const auto start = std::chrono::steady_clock::now();
    try {
        connection->Open(stop);
    } catch (const std::exception& failure) {
        const auto* sql = dynamic_cast<const Platform::Tds::SqlException*>(&failure);
        if (sql && sql->Number() == LoginFailed && target.SignIn == SqlSignIn::SqlLogin) {
            DiagnosticLog::Write(LogCategory, QStringLiteral("Opening ") + Describe(target) +
                                                  QStringLiteral(": SQL Server refused the login's password (18456)"));
            connection.reset();
            passwords_->Forget(target.Server, *target.UserName);
            throw SqlPasswordRequiredException(target.Server.trimmed(), target.UserName->trimmed(), true,
                                               std::current_exception());
        }
        DiagnosticLog::Error(LogCategory,
                             QStringLiteral("Opening ") + Describe(target) + QStringLiteral(" after ") +
                                 ElapsedMilliseconds(start) + QStringLiteral(" ms"),
                             failure);
        connection.reset();
        throw;
    }
    DiagnosticLog::Write(LogCategory, QStringLiteral("Opened ") + Describe(target) + QStringLiteral(" in ") +
                                          ElapsedMilliseconds(start) + QStringLiteral(" ms, SQL Server ") +
                                          connection->ServerVersion());
    return connection;
}

Schema::DatabaseSchema SqlService::ReadSchema(const SqlTarget& target, std::stop_token stop) {
    std::unique_ptr<SqlConnection> connection = Open(target, stop);
    return Schema::SchemaReader::Read(*connection, std::move(stop));
}

}  // namespace Vantrel::Sql
