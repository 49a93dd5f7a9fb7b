#pragma once
// The database gateway: every database operation of the application opens
// its connection here. SqlService is the real one; tests may use their own.
// Every operation blocks its thread, takes a stop token last and honours it
// promptly.

#include "Platform/Tds/SqlConnection.h"
#include "Platform/Types/SharedList.h"
#include "Sql/Schema/DatabaseSchema.h"
#include "Sql/SqlConnectionReport.h"
#include "Sql/SqlDatabaseInfo.h"
#include "Sql/SqlTarget.h"

#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

namespace Vantrel::Sql {

class ISqlService {
public:
    virtual ~ISqlService() = default;

    // The Azure SQL databases the signed-in account sees in `tenantId`
    // (none: the credential's own tenant), through Azure Resource Graph.
    virtual Platform::SharedList<SqlDatabaseInfo> GetAzureDatabases(const std::optional<QString>& tenantId,
                                                                    std::stop_token stop) = 0;
    // The online user databases of the target's server, by name.
    virtual Platform::SharedList<QString> GetServerDatabases(const SqlTarget& target, std::stop_token stop) = 0;
    // Opens the target and reports who is connected to what.
    virtual SqlConnectionReport Test(const SqlTarget& target, std::stop_token stop) = 0;
    // An open connection to the target, owned by the caller. A SQL login
    // without a known password, or whose password the server refused, gives
    // SqlPasswordRequiredException.
    virtual std::unique_ptr<Platform::Tds::SqlConnection> Open(const SqlTarget& target, std::stop_token stop) = 0;
    // The whole schema of the target's database.
    virtual Schema::DatabaseSchema ReadSchema(const SqlTarget& target, std::stop_token stop) = 0;

protected:
    ISqlService() = default;
    ISqlService(const ISqlService&) = default;
    ISqlService& operator=(const ISqlService&) = default;
};

}  // namespace Vantrel::Sql
