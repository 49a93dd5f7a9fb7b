#pragma once
// Bulk copy of rows from a row source into a table (temporary tables too),
// inside the connection's open transaction. Rows are streamed: each is pulled
// from the source as it is sent. Rarely the last few rows travel in a second
// INSERT BULK of the same copy (see Protocol/BulkLoadMessage.h); inside a
// transaction that changes nothing a caller can see.

#include "Platform/Tds/SqlConnection.h"
#include "Platform/Tds/TypeInfo.h"
#include "Platform/Types/RowValue.h"

#include <QString>

#include <cstdint>
#include <stop_token>
#include <vector>

namespace Vantrel::Platform::Tds {

// The rows a bulk copy reads: names first, then Read and GetValue per row.
class IDataReader {
public:
    virtual ~IDataReader() = default;
    virtual int FieldCount() const = 0;
    virtual QString GetName(int i) const = 0;
    virtual bool Read() = 0;
    // The value of field i of the current row; DbNull (or absent) for NULL.
    virtual RowValue GetValue(int i) const = 0;
};

enum class SqlBulkCopyOptions : unsigned {
    Default = 0,
    KeepIdentity = 1,  // write the given values into identity columns (else the server numbers the rows)
    CheckConstraints = 2,
    TableLock = 4,
    KeepNulls = 8,  // write NULL, never the column's default
    FireTriggers = 16,
};
constexpr SqlBulkCopyOptions operator|(SqlBulkCopyOptions a, SqlBulkCopyOptions b) {
    return SqlBulkCopyOptions(unsigned(a) | unsigned(b));
}
constexpr bool HasOption(SqlBulkCopyOptions set, SqlBulkCopyOptions o) { return (unsigned(set) & unsigned(o)) != 0; }

struct SqlBulkCopyColumnMapping {
    QString SourceColumn;
    QString DestinationColumn;
};

class SqlBulkCopy {
public:
    SqlBulkCopy(SqlConnection& connection, SqlBulkCopyOptions options, SqlTransaction* transaction);

    // A table name as written in SQL: "#work", "dbo.People", "[dbo].[Odd ]]name]".
    QString DestinationTableName;
    int BulkCopyTimeout = 0;      // seconds, 0 none
    bool EnableStreaming = true;  // rows are always streamed; kept for callers that set it
    // Source column -> destination column, names compared ignoring case. When
    // empty, every source column goes to the destination column of the same
    // name. Destination columns left out get their defaults (or NULL).
    std::vector<SqlBulkCopyColumnMapping> ColumnMappings;

    // Copies every row of `rows`; returns the number of rows the server took.
    // A value that does not fit its column, a failure of the source, or a stop
    // request abandons the copy, keeping the connection usable. A failure of
    // the source is passed on as it was thrown: it says nothing about this
    // connection.
    int64_t WriteToServer(IDataReader& rows, std::stop_token stop);

private:
    struct Target;
    std::vector<ColumnMetadata> DestinationColumns(const QString& table, const std::stop_token& stop);
    std::vector<Target> Targets(const std::vector<ColumnMetadata>& destination, IDataReader& rows,
                                const QString& table) const;
    QString InsertBulkStatement(const QString& table, const std::vector<Target>& targets) const;
    int64_t Copy(Session& session, const QString& table, IDataReader& rows, const std::stop_token& stop);
    SqlConnection& connection_;
    SqlBulkCopyOptions options_;
    SqlTransaction* transaction_;
};

// Checks that a table name is a plain SQL name of one to four parts (regular
// identifiers or bracketed ones) and returns it; std::invalid_argument when not.
QString CheckTableName(const QString& name);
// [name] with every ']' doubled.
QString QuoteName(const QString& name);

}  // namespace Vantrel::Platform::Tds
