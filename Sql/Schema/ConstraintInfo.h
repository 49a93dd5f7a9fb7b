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

    static constexpr auto MemberList() {
        using R = ForeignKeyInfo;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Columns", &R::Columns),
            Platform::Member(u"ReferencedSchema", &R::ReferencedSchema),
            Platform::Member(u"ReferencedTable", &R::ReferencedTable),
            Platform::Member(u"ReferencedColumns", &R::ReferencedColumns),
            Platform::Member(u"OnDelete", &R::OnDelete),
            Platform::Member(u"OnUpdate", &R::OnUpdate),
            Platform::Member(u"IsDisabled", &R::IsDisabled),
            Platform::Member(u"IsNotTrusted", &R::IsNotTrusted),
            Platform::Computed(u"ReferencedFullName", &R::ReferencedFullName),
        };
        return Platform::ListMembers(u"ForeignKeyInfo", members);
    }
    VANTREL_RECORD(ForeignKeyInfo)
};

struct CheckConstraintInfo {
    QString Name;
    std::optional<QString> Column;  // the column of a column-level check; absent for a table-level one
    QString Definition;
    bool IsDisabled = false;

    static constexpr auto MemberList() {
        using R = CheckConstraintInfo;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Column", &R::Column),
            Platform::Member(u"Definition", &R::Definition),
            Platform::Member(u"IsDisabled", &R::IsDisabled),
        };
        return Platform::ListMembers(u"CheckConstraintInfo", members);
    }
    VANTREL_RECORD(CheckConstraintInfo)
};

// One clause of an edge constraint: the node tables it connects.
struct EdgeConnection {
    QString FromSchema;
    QString FromTable;
    QString ToSchema;
    QString ToTable;

    QString FromFullName() const;  // FromSchema + "." + FromTable
    QString ToFullName() const;    // ToSchema + "." + ToTable

    static constexpr auto MemberList() {
        using R = EdgeConnection;
        const std::tuple members{
            Platform::Member(u"FromSchema", &R::FromSchema),       Platform::Member(u"FromTable", &R::FromTable),
            Platform::Member(u"ToSchema", &R::ToSchema),           Platform::Member(u"ToTable", &R::ToTable),
            Platform::Computed(u"FromFullName", &R::FromFullName), Platform::Computed(u"ToFullName", &R::ToFullName),
        };
        return Platform::ListMembers(u"EdgeConnection", members);
    }
    VANTREL_RECORD(EdgeConnection)
};

struct EdgeConstraintInfo {
    QString Name;
    List<EdgeConnection> Connections;  // in clause order
    QString OnDelete;                  // referential action text
    bool IsDisabled = false;

    static constexpr auto MemberList() {
        using R = EdgeConstraintInfo;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Connections", &R::Connections),
            Platform::Member(u"OnDelete", &R::OnDelete),
            Platform::Member(u"IsDisabled", &R::IsDisabled),
        };
        return Platform::ListMembers(u"EdgeConstraintInfo", members);
    }
    VANTREL_RECORD(EdgeConstraintInfo)
};

}  // namespace Vantrel::Sql::Schema

VANTREL_SCHEMA_STD_HASH(ForeignKeyInfo)
VANTREL_SCHEMA_STD_HASH(CheckConstraintInfo)
VANTREL_SCHEMA_STD_HASH(EdgeConnection)
VANTREL_SCHEMA_STD_HASH(EdgeConstraintInfo)
