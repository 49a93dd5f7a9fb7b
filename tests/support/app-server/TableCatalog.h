#pragma once
// The schema reader's two batches answered for a database described by table
// specs: the server batch from a server's facts, and the catalog batch's 24
// result sets (with the column types a real server gives them, as the catalog
// fixture has them) consistent with the tables: the database, its files and
// schemas, the tables, their columns with SQL Server's stored length,
// precision and scale, primary keys and their columns, foreign keys,
// descriptions, and space with each table's row count. Everything else a
// database may hold (views, triggers, principals...) is empty.

#include "tests/support/app-server/TableSpec.h"
#include "tests/support/tds-peer/TdsPeer.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace Vantrel::Testing::Scramble::TableCatalog {

// What SERVERPROPERTY tells of a server.
struct ServerFacts {
    QString Name = QStringLiteral("VANTREL-TEST");
    QString ProductVersion = QStringLiteral("16.0.4135.4");
    QString ProductLevel = QStringLiteral("RTM");
    QString UpdateLevel = QStringLiteral("CU12");
    QString Edition = QStringLiteral("Developer Edition (64-bit)");
    int32_t EngineEdition = 3;
    QString Collation = QStringLiteral("SQL_Latin1_General_CP1_CI_AS");
};

// The server batch's two result sets: the properties and a few configuration values.
std::vector<Peer::ResultSet> ServerSets(const ServerFacts& server);

// The catalog batch's 24 result sets for the database `name` holding `tables`,
// with `rowCounts[i]` rows in `tables[i]`. Table i has object id 1001 + i.
std::vector<Peer::ResultSet> CatalogSets(const QString& name, const std::optional<QString>& description,
                                         const std::vector<TableSpec>& tables, const std::vector<int64_t>& rowCounts);

// How sys.columns stores a type: its name, max_length (bytes, -1 for max),
// precision and scale.
struct StoredType {
    QString Name;
    int16_t MaxLength = 0;
    uint8_t Precision = 0;
    uint8_t Scale = 0;
};
// std::invalid_argument for a type text the servers do not hold.
StoredType Stored(const QString& type);

}  // namespace Vantrel::Testing::Scramble::TableCatalog
