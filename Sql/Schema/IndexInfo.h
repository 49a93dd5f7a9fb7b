#pragma once
// Indexes of a table and their columns.

#include "Sql/Schema/SchemaRecord.h"

#include <QString>

#include <optional>
#include <vector>

namespace Vantrel::Sql::Schema {

struct IndexColumn {
    // Column name; the hidden graph columns appear as "$node_id", "$edge_id",
    // "$from_id" and "$to_id".
    QString Name;
    bool IsDescending = false;
    bool IsIncluded = false;  // an included, non-key column

    bool operator==(const IndexColumn&) const = default;
    size_t Hash() const;
    QString ToString() const;
};

struct IndexInfo {
    QString Name;
    // The server's index type text: CLUSTERED, NONCLUSTERED, CLUSTERED
    // COLUMNSTORE, NONCLUSTERED HASH, XML, SPATIAL...
    QString Type;
    bool IsUnique = false;
    bool IsPrimaryKey = false;
    bool IsUniqueConstraint = false;  // the index backs a UNIQUE constraint
    bool IsDisabled = false;
    std::optional<QString> Filter;  // predicate of a filtered index
    List<IndexColumn> Columns;      // key columns in key order, then included columns

    // The key columns (IsIncluded false), in list order; a fresh sequence on each call.
    std::vector<IndexColumn> KeyColumns() const;
    // The included columns, in list order; a fresh sequence on each call.
    std::vector<IndexColumn> IncludedColumns() const;
    // Type begins with "CLUSTERED" (case-sensitive): CLUSTERED and CLUSTERED
    // COLUMNSTORE are clustered, NONCLUSTERED is not.
    bool IsClustered() const;

    bool operator==(const IndexInfo&) const = default;
    size_t Hash() const;
    QString ToString() const;
};

}  // namespace Vantrel::Sql::Schema

VANTREL_SCHEMA_STD_HASH(IndexColumn)
VANTREL_SCHEMA_STD_HASH(IndexInfo)
