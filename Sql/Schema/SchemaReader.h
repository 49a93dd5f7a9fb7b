#pragma once
// Reads the whole schema of one database into the immutable schema model, in
// two batches over a connection that is already open on that database: the
// server batch (server properties and a few configuration values, which
// become the schema's ServerInfo or none) and the catalog batch of 24 result
// sets. Rows are handed, as they stream in, to one handler per result set,
// which gives them to a fresh Catalog; the catalog builds the schema once the
// last result set is read. Nothing is kept between calls.
//
// The row records and the catalog are the reader's own (SchemaCatalog.h);
// other code only calls Read.

#include "Platform/Tds/SqlCommand.h"
#include "Platform/Tds/SqlConnection.h"
#include "Sql/Schema/DatabaseSchema.h"

#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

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

    // Reads the rows of the reader's current result set, calling `handler`
    // once per row (the handler reads the reader's current row).
    using RowHandler = std::function<void()>;
    static void ReadRows(Platform::Tds::SqlDataReader& reader, const RowHandler& handler, std::stop_token stop);
    // Moves to the next result set (InvalidOperationException "The catalog
    // query returned fewer result sets than expected." when there is none),
    // then reads it as ReadRows does.
    static void ReadNext(Platform::Tds::SqlDataReader& reader, const RowHandler& handler, std::stop_token stop);

    // The two batches' SQL texts.
    static const QString& ServerBatch();
    static const QString& CatalogBatch();

    // ---- What the row handlers build (SchemaCatalog.h)

    struct DatabaseRow;
    struct SchemaRow;
    struct TableRow;
    struct ColumnRow;
    struct IndexRow;
    struct ForeignKeyRow;
    struct EdgeConstraintRow;
    struct ModuleRow;
    struct ParameterRow;
    struct TriggerRow;
    struct UserTypeRow;
    struct SequenceRow;
    struct SynonymRow;
    struct PrincipalRow;
    class Catalog;

    static constexpr int ResultSetCount = 24;

    // The options of the current row of result set 0, the NULL ones left out.
    static std::vector<DatabaseOption> ReadOptions(const Platform::Tds::SqlDataReader& reader);
    // The current row of result set 3.
    static TableRow ReadTable(const Platform::Tds::SqlDataReader& reader);
    // The current row of result set 4.
    static ColumnRow ReadColumn(const Platform::Tds::SqlDataReader& reader);
    // Pages to megabytes (rounded down); nothing for a negative size (unlimited).
    static std::optional<int64_t> ToMaxSize(int64_t pages);
    // Handler i reads the current row of result set i into `catalog`.
    static std::array<RowHandler, ResultSetCount> RowHandlers(const Platform::Tds::SqlDataReader& reader,
                                                              Catalog& catalog);
};

}  // namespace Vantrel::Sql::Schema
