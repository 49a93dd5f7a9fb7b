#pragma once
// Reads the whole schema of one database into the immutable schema model, in
// two batches over a connection that is already open on that database: the
// server batch (server properties and a few configuration values, which
// become the schema's ServerInfo or none) and the catalog batch of 24 result
// sets. Each row, as it streams in, is read by column name into a record of
// the model by its result set's row reader, which hands it to a fresh
// Catalog; the catalog builds the schema once the last result set is read.
// Nothing is kept between calls.
//
// The catalog is the reader's own (SchemaCatalog.h); other code only calls
// Read.

#include "Platform/Tds/SqlCommand.h"
#include "Platform/Tds/SqlConnection.h"
#include "Sql/Schema/CatalogCodes.h"
#include "Sql/Schema/DatabaseSchema.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>

namespace Vantrel::Sql::Schema {

class SchemaReader {
public:
    SchemaReader() = delete;

    // The command time-out of both batches.
    static constexpr std::chrono::seconds CommandTimeout{300};

    // The schema of the connection's current database; its Server is the
    // connection's data source. The connection is neither opened nor closed.
    // Every failure of the catalog batch passes on (no partial schema);
    // cancellation gives OperationCanceledException.
    static DatabaseSchema Read(Platform::Tds::SqlConnection& connection, std::stop_token stop);
    // The same with another command time-out (whole seconds, 0 for none).
    static DatabaseSchema Read(Platform::Tds::SqlConnection& connection, std::chrono::seconds commandTimeout,
                               std::stop_token stop);

    // The server batch's ServerInfo; nothing when the batch failed with an
    // error of the client (server error, time-out, lost connection) or an
    // invalid operation, or returned no row.
    static std::optional<ServerInfo> ReadServer(Platform::Tds::SqlConnection& connection,
                                                std::chrono::seconds commandTimeout, std::stop_token stop);

    // The two batches' SQL texts.
    static const QString& ServerBatch();
    static const QString& CatalogBatch();

    // The catalog batch's result sets (CatalogCodes.h names them).
    static constexpr int ResultSetCount = CatalogSetCount;

    // Pages to megabytes (rounded down); nothing for a negative size (unlimited).
    static std::optional<int64_t> ToMaxSize(int64_t pages);

    // What the row readers fill (SchemaCatalog.h).
    class Catalog;
};

}  // namespace Vantrel::Sql::Schema
