#pragma once
// Foreign keys, check constraints and graph edge constraints of a table.

#include "Sql/Schema/SchemaRecord.h"

#include <QString>

#include <optional>

namespace Vantrel::Sql::Schema {

struct ForeignKeyInfo {
    QString Name;
    List<QString> Columns;  // referencing columns, in the key's column order
    QString ReferencedSchema;
    QString ReferencedTable;
    List<QString> ReferencedColumns;  // position by position with Columns
    QString OnDelete;                 // NO_ACTION, CASCADE, SET_NULL or SET_DEFAULT
    QString OnUpdate;
    bool IsDisabled = false;
    bool IsNotTrusted = false;

    // ReferencedSchema + "." + ReferencedTable.
    QString ReferencedFullName() const;

    bool operator==(const ForeignKeyInfo&) const = default;
    size_t Hash() const;
    QString ToString() const;
};

struct CheckConstraintInfo {
    QString Name;
    std::optional<QString> Column;  // the column of a column-level check; absent for a table-level one
    QString Definition;
    bool IsDisabled = false;

    bool operator==(const CheckConstraintInfo&) const = default;
    size_t Hash() const;
    QString ToString() const;
};

// One clause of an edge constraint: the node tables it connects.
struct EdgeConnection {
    QString FromSchema;
    QString FromTable;
    QString ToSchema;
    QString ToTable;

    QString FromFullName() const;  // FromSchema + "." + FromTable
    QString ToFullName() const;    // ToSchema + "." + ToTable

    bool operator==(const EdgeConnection&) const = default;
    size_t Hash() const;
    QString ToString() const;
};

struct EdgeConstraintInfo {
    QString Name;
    List<EdgeConnection> Connections;  // in clause order
    QString OnDelete;                  // referential action text
    bool IsDisabled = false;

    bool operator==(const EdgeConstraintInfo&) const = default;
    size_t Hash() const;
    QString ToString() const;
};

}  // namespace Vantrel::Sql::Schema

VANTREL_SCHEMA_STD_HASH(ForeignKeyInfo)
VANTREL_SCHEMA_STD_HASH(CheckConstraintInfo)
VANTREL_SCHEMA_STD_HASH(EdgeConnection)
VANTREL_SCHEMA_STD_HASH(EdgeConstraintInfo)
