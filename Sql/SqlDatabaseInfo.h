#pragma once
// One Azure SQL database as Azure Resource Graph lists it. Every member is
// text, empty where Resource Graph gave nothing.

#include "Platform/Types/RecordText.h"

#include <QString>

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

    static constexpr auto MemberList() {
        using R = SqlDatabaseInfo;
        const std::tuple members{
            Platform::Member(u"Server", &R::Server),
            Platform::Member(u"ServerName", &R::ServerName),
            Platform::Member(u"Database", &R::Database),
            Platform::Member(u"Location", &R::Location),
            Platform::Member(u"ResourceGroup", &R::ResourceGroup),
            Platform::Member(u"SubscriptionId", &R::SubscriptionId),
            Platform::Member(u"SubscriptionName", &R::SubscriptionName),
            Platform::Member(u"TenantId", &R::TenantId),
            Platform::Member(u"ServiceObjective", &R::ServiceObjective),
            Platform::Member(u"ResourceId", &R::ResourceId),
        };
        return Platform::ListMembers(u"SqlDatabaseInfo", members);
    }
    VANTREL_RECORD(SqlDatabaseInfo)
};

}  // namespace Vantrel::Sql

VANTREL_RECORD_STD_HASH(Vantrel::Sql::SqlDatabaseInfo)
