#pragma once
// The database gateway: opens a target's connection with one of the three
// sign-ins, tests it, lists databases, and reads a schema. Connections are
// opened per operation and never kept, so one service may serve any number of
// operations, also at once. A SQL login's password comes from the password
// cache and travels as a credential object; an Entra ID token is asked for
// through the client's callback when the server wants one. Neither is ever
// part of a connection string, a log line or a file.

#include "Core/Identity/TokenCredential.h"
#include "Core/Resources/IResourceGraphService.h"
#include "Core/Resources/ResourceGraphFactory.h"
#include "Platform/Tds/ConnectionString.h"
#include "Platform/Tds/Credential.h"
#include "Sql/ISqlService.h"
#include "Sql/SqlPasswords.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace Vantrel::Sql {

class SqlService final : public ISqlService {
public:
    // Makes the Resource Graph client of the first Azure listing from the
    // service's token credential (tests point it elsewhere).
    using ResourceGraphFactory = Core::Resources::ResourceGraphFactory;

    // `credential`: the signed-in account's, or none. `passwords`: the
    // application passes SqlPasswords::Shared(). `resourceGraph`: none for
    // Azure Resource Graph itself, through the process-wide HTTPS client.
    SqlService(std::shared_ptr<Core::Identity::TokenCredential> credential, std::shared_ptr<SqlPasswords> passwords,
               ResourceGraphFactory resourceGraph = {});

    Platform::SharedList<SqlDatabaseInfo> GetAzureDatabases(const std::optional<QString>& tenantId,
                                                            std::stop_token stop) override;
    Platform::SharedList<QString> GetServerDatabases(const SqlTarget& target, std::stop_token stop) override;
    SqlConnectionReport Test(const SqlTarget& target, std::stop_token stop) override;
    // Logs each opening under "Sql" with its time and the server's version,
    // and each failed one. A SQL login the server refuses (18456) has its
    // password forgotten and gives SqlPasswordRequiredException (refused).
    std::unique_ptr<Platform::Tds::SqlConnection> Open(const SqlTarget& target, std::stop_token stop) override;
    Schema::DatabaseSchema ReadSchema(const SqlTarget& target, std::stop_token stop) override;

    // ---- The steps, for the application's own tests

    // Data Source and Initial Catalog (trimmed), mandatory encryption, the
    // certificate trust, integrated security for Windows sign-in only,
    // Application Name "Vantrel", Connect Timeout 60. ArgumentException
    // (Target.Server, Target.Database) for a blank name.
    static Platform::Tds::SqlConnectionStringBuilder BuildConnectionString(const SqlTarget& target);
    // The login's trimmed name and its remembered password, read-only.
    // ArgumentException for a blank user name; SqlPasswordRequiredException
    // (not refused) when no password is known.
    Platform::Tds::SqlCredential CreateLoginCredential(const SqlTarget& target) const;
    // A token from `credential` for the server's resource ("<resource>/.default",
    // the resource written as Azure SQL's known address, in the authority's
    // tenant). Only for an Azure SQL resource and a known Entra ID authority:
    // anything else is refused, naming what was asked for.
    static Platform::Tds::AccessToken GetAccessToken(Core::Identity::TokenCredential& credential,
                                                     const QString& resource, const QString& authority,
                                                     std::stop_token stop);
    // The tenant of an authority address (its first path segment), or none for
    // "common", "organizations", an empty path or a relative address.
    static std::optional<QString> TenantFromAuthority(const QString& authority);
    // The token credential; InvalidOperationException when nobody is signed in.
    std::shared_ptr<Core::Identity::TokenCredential> GetCredential() const;
    // "<database> on <server> with <sign-in>[, trusting its certificate]", as stored.
    static QString Describe(const SqlTarget& target);

    // The Resource Graph query of the Azure database list.
    static const QString& AzureDatabasesQuery();
    // The logical server's name in a database's resource id ("" when none).
    static QString ServerNameFromId(const QString& resourceId);
    // A text member of a Resource Graph row; "" when missing or not a text.
    static QString GetText(const nlohmann::ordered_json& row, const QString& member);

private:
    std::shared_ptr<Core::Resources::IResourceGraphService> ResourceGraph();

    std::shared_ptr<Core::Identity::TokenCredential> credential_;
    std::shared_ptr<SqlPasswords> passwords_;
    ResourceGraphFactory resourceGraphFactory_;
    std::mutex resourceGraphMutex_;
    std::shared_ptr<Core::Resources::IResourceGraphService> resourceGraph_;  // made by the first Azure listing
};

}  // namespace Vantrel::Sql
