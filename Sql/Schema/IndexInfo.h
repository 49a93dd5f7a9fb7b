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

    static constexpr auto MemberList() {
        using R = IndexColumn;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"IsDescending", &R::IsDescending),
            Platform::Member(u"IsIncluded", &R::IsIncluded),
        };
        return Platform::ListMembers(u"IndexColumn", members);
    }
    VANTREL_RECORD(IndexColumn)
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

    static constexpr auto MemberList() {
        using R = IndexInfo;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Type", &R::Type),
            Platform::Member(u"IsUnique", &R::IsUnique),
            Platform::Member(u"IsPrimaryKey", &R::IsPrimaryKey),
            Platform::Member(u"IsUniqueConstraint", &R::IsUniqueConstraint),
            Platform::Member(u"IsDisabled", &R::IsDisabled),
            Platform::Member(u"Filter", &R::Filter),
            Platform::Member(u"Columns", &R::Columns),
            Platform::Computed(u"KeyColumns", &R::KeyColumns),
            Platform::Computed(u"IncludedColumns", &R::IncludedColumns),
            Platform::Computed(u"IsClustered", &R::IsClustered),
        };
        return Platform::ListMembers(u"IndexInfo", members);
    }
    VANTREL_RECORD(IndexInfo)
};

}  // namespace Vantrel::Sql::Schema

VANTREL_SCHEMA_STD_HASH(IndexColumn)
VANTREL_SCHEMA_STD_HASH(IndexInfo)
