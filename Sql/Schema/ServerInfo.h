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

    bool operator==(const ServerSetting&) const = default;
    size_t Hash() const;
    QString ToString() const;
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

    bool operator==(const ServerInfo&) const = default;
    size_t Hash() const;
    QString ToString() const;
};

}  // namespace Vantrel::Sql::Schema

VANTREL_SCHEMA_STD_HASH(ServerSetting)
VANTREL_SCHEMA_STD_HASH(ServerInfo)
