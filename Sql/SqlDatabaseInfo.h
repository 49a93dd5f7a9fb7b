#pragma once
// One Azure SQL database as Azure Resource Graph lists it. Every member is
// text, empty where Resource Graph gave nothing.

#include <QString>

#include <cstddef>
#include <functional>

namespace Vantrel::Sql {

struct SqlDatabaseInfo {
    QString Server;      // the host to connect to: the server's fully qualified domain name
    QString ServerName;  // the logical server's resource name
    QString Database;    // the database's resource name
    QString Location;    // Azure region
    QString ResourceGroup;
    QString SubscriptionId;
    QString SubscriptionName;
    QString TenantId;
    QString ServiceObjective;  // the current pricing tier's name
    QString ResourceId;        // the database's full resource id

    bool operator==(const SqlDatabaseInfo&) const = default;
    size_t Hash() const;
    QString ToString() const;
};

}  // namespace Vantrel::Sql

template <>
struct std::hash<Vantrel::Sql::SqlDatabaseInfo> {
    size_t operator()(const Vantrel::Sql::SqlDatabaseInfo& info) const noexcept { return info.Hash(); }
};
