#pragma once
// One user table with everything that hangs off it (its triggers are kept by
// the database, see TriggerInfo).

#include "Sql/Schema/ColumnInfo.h"
#include "Sql/Schema/ConstraintInfo.h"
#include "Sql/Schema/ExtendedProperty.h"
#include "Sql/Schema/IndexInfo.h"
#include "Sql/Schema/SchemaRecord.h"

#include "Platform/Types/DateTime.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Vantrel::Sql::Schema {

// The kind of a table. The flags is_node, is_edge, is_external and
// is_filetable are tested in this order and the first one set decides.
// The names are printed (in lower case) in the assistant's schema text.
enum class TableKind : int32_t {
    Table = 0,
    Node = 1,
    Edge = 2,
    External = 3,
    FileTable = 4,
};

// "Table", "Node", "Edge", "External" or "FileTable"; the number as text for
// any other value.
QString ToString(TableKind kind);

// Where an external table's data lives.
struct ExternalTableInfo {
    QString DataSource;
    std::optional<QString> Location;
    std::optional<QString> FileFormat;
    std::optional<QString> RemoteSchema;
    std::optional<QString> RemoteObject;

    static constexpr auto MemberList() {
        using R = ExternalTableInfo;
        const std::tuple members{
            Platform::Member(u"DataSource", &R::DataSource),     Platform::Member(u"Location", &R::Location),
            Platform::Member(u"FileFormat", &R::FileFormat),     Platform::Member(u"RemoteSchema", &R::RemoteSchema),
            Platform::Member(u"RemoteObject", &R::RemoteObject),
        };
        return Platform::ListMembers(u"ExternalTableInfo", members);
    }
    VANTREL_RECORD(ExternalTableInfo)
};

// Space used by a table, in kilobytes.
struct TableSpace {
    int64_t Rows = 0;        // rows of the heap or clustered index
    int64_t ReservedKb = 0;  // total pages * 8
    int64_t UsedKb = 0;      // used pages * 8
    int64_t DataKb = 0;      // data pages of the heap or clustered index (with LOB and row-overflow) * 8

    // max(0, UsedKb - DataKb).
    int64_t IndexKb() const;
    // max(0, ReservedKb - UsedKb).
    int64_t UnusedKb() const;

    static constexpr auto MemberList() {
        using R = TableSpace;
        const std::tuple members{
            Platform::Member(u"Rows", &R::Rows),         Platform::Member(u"ReservedKb", &R::ReservedKb),
            Platform::Member(u"UsedKb", &R::UsedKb),     Platform::Member(u"DataKb", &R::DataKb),
            Platform::Computed(u"IndexKb", &R::IndexKb), Platform::Computed(u"UnusedKb", &R::UnusedKb),
        };
        return Platform::ListMembers(u"TableSpace", members);
    }
    VANTREL_RECORD(TableSpace)
};

// Members Schema..ExtendedProperties are given when the table is built;
// Space is filled in afterwards and stays absent when the server reported no
// space for the table.
struct TableInfo {
    QString Schema;
    QString Name;
    TableKind Kind = TableKind::Table;
    std::optional<QString> Description;  // "MS_Description"; empty when its value is NULL
    Platform::DateTime Created;
    Platform::DateTime Modified;
    std::optional<QString> FileGroup;  // data space of the heap or clustered index
    bool IsMemoryOptimized = false;
    // NON_TEMPORAL_TABLE, HISTORY_TABLE or SYSTEM_VERSIONED_TEMPORAL_TABLE.
    QString TemporalType;
    std::optional<QString> HistoryTable;  // schema.name of a system-versioned table's history
    std::optional<ExternalTableInfo> External;
    List<ColumnInfo> Columns;  // in column-id order, without the hidden graph columns
    List<IndexInfo> Indexes;   // the primary key first, then by index name
    List<ForeignKeyInfo> ForeignKeys;
    List<CheckConstraintInfo> CheckConstraints;
    List<EdgeConstraintInfo> EdgeConstraints;
    List<ExtendedProperty> ExtendedProperties;
    std::optional<TableSpace> Space;

    // Schema + "." + Name, both unquoted.
    QString FullName() const;
    // The first index whose IsPrimaryKey is set; absent when there is none.
    std::optional<IndexInfo> PrimaryKey() const;

    static constexpr auto MemberList() {
        using R = TableInfo;
        const std::tuple members{
            Platform::Member(u"Schema", &R::Schema),
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Kind", &R::Kind),
            Platform::Member(u"Description", &R::Description),
            Platform::Member(u"Created", &R::Created),
            Platform::Member(u"Modified", &R::Modified),
            Platform::Member(u"FileGroup", &R::FileGroup),
            Platform::Member(u"IsMemoryOptimized", &R::IsMemoryOptimized),
            Platform::Member(u"TemporalType", &R::TemporalType),
            Platform::Member(u"HistoryTable", &R::HistoryTable),
            Platform::Member(u"External", &R::External),
            Platform::Member(u"Columns", &R::Columns),
            Platform::Member(u"Indexes", &R::Indexes),
            Platform::Member(u"ForeignKeys", &R::ForeignKeys),
            Platform::Member(u"CheckConstraints", &R::CheckConstraints),
            Platform::Member(u"EdgeConstraints", &R::EdgeConstraints),
            Platform::Member(u"ExtendedProperties", &R::ExtendedProperties),
            Platform::Computed(u"FullName", &R::FullName),
            Platform::Computed(u"PrimaryKey", &R::PrimaryKey),
            Platform::Member(u"Space", &R::Space),
        };
        return Platform::ListMembers(u"TableInfo", members);
    }
    VANTREL_RECORD(TableInfo)
};

}  // namespace Vantrel::Sql::Schema

VANTREL_SCHEMA_STD_HASH(ExternalTableInfo)
VANTREL_SCHEMA_STD_HASH(TableSpace)
VANTREL_SCHEMA_STD_HASH(TableInfo)
