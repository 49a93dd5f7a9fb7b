#pragma once
// The server a database lives on.

#include "Sql/Schema/SchemaRecord.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Vantrel::Sql::Schema {

// One of the server configuration values the schema reader selects.
struct ServerSetting {
    QString Name;
    QString Value;  // the value in use; empty when the server gives none

    static constexpr auto MemberList() {
        using R = ServerSetting;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Value", &R::Value),
        };
        return Platform::ListMembers(u"ServerSetting", members);
    }
    VANTREL_RECORD(ServerSetting)
};

struct ServerInfo {
    QString Name;                         // the server's own name, else the connection's data source
    QString ProductVersion;               // e.g. 16.0.4135.4; empty when the server gives none
    std::optional<QString> ProductLevel;  // e.g. RTM
    std::optional<QString> UpdateLevel;   // e.g. CU12
    std::optional<QString> Edition;
    int32_t EngineEdition = 0;  // 0 when the server gives none
    std::optional<QString> Collation;
    List<ServerSetting> Settings;  // by name; empty on Azure SQL Database

    // The product's name from EngineEdition and, for a server of none of the
    // cloud editions, the major version (ProductVersion before its first ".").
    QString Product() const;
    // EngineEdition is 5 (a managed instance, 8, is not).
    bool IsAzureSqlDatabase() const;

    static constexpr auto MemberList() {
        using R = ServerInfo;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"ProductVersion", &R::ProductVersion),
            Platform::Member(u"ProductLevel", &R::ProductLevel),
            Platform::Member(u"UpdateLevel", &R::UpdateLevel),
            Platform::Member(u"Edition", &R::Edition),
            Platform::Member(u"EngineEdition", &R::EngineEdition),
            Platform::Member(u"Collation", &R::Collation),
            Platform::Member(u"Settings", &R::Settings),
            Platform::Computed(u"Product", &R::Product),
            Platform::Computed(u"IsAzureSqlDatabase", &R::IsAzureSqlDatabase),
        };
        return Platform::ListMembers(u"ServerInfo", members);
    }
    VANTREL_RECORD(ServerInfo)
};

}  // namespace Vantrel::Sql::Schema

VANTREL_SCHEMA_STD_HASH(ServerSetting)
VANTREL_SCHEMA_STD_HASH(ServerInfo)
