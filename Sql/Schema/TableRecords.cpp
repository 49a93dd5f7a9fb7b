// Computed members, hashes and text forms of the table-side records.

#include "Platform/Types/RecordText.h"
#include "Sql/Schema/ColumnInfo.h"
#include "Sql/Schema/ConstraintInfo.h"
#include "Sql/Schema/ExtendedProperty.h"
#include "Sql/Schema/IndexInfo.h"
#include "Sql/Schema/TableInfo.h"
#include "Sql/Schema/TriggerInfo.h"

#include <algorithm>
#include <limits>

namespace Vantrel::Sql::Schema {

using Detail::Dotted;
using Platform::HashMembers;
using Platform::RecordText;

namespace {

// max(0, a - b) without overflowing.
int64_t NonNegativeDifference(int64_t a, int64_t b) {
    int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return a > b ? std::numeric_limits<int64_t>::max() : 0;
    return std::max<int64_t>(0, difference);
}

}  // namespace

// ---- ExtendedProperty

size_t ExtendedProperty::Hash() const { return HashMembers(Name, Value); }

QString ExtendedProperty::ToString() const {
    return RecordText(u"ExtendedProperty")(u"Name", Name)(u"Value", Value).Finish();
}

// ---- ColumnEncryption

size_t ColumnEncryption::Hash() const { return HashMembers(KeyName, Type, Algorithm); }

QString ColumnEncryption::ToString() const {
    return RecordText(u"ColumnEncryption")(u"KeyName", KeyName)(u"Type", Type)(u"Algorithm", Algorithm).Finish();
}

// ---- ColumnInfo

size_t ColumnInfo::Hash() const {
    return HashMembers(Name, Type, Nullable, IsIdentity, IdentitySeed, IdentityIncrement, Computed, IsPersisted,
                       DefaultName, Default, Collation, IsRowGuid, IsSparse, Description, ExtendedProperties,
                       MaskingFunction, Encryption, BaseType, GeneratedAlways);
}

QString ColumnInfo::ToString() const {
    return RecordText(u"ColumnInfo")(u"Name", Name)(u"Type", Type)(u"Nullable", Nullable)(u"IsIdentity", IsIdentity)(
               u"IdentitySeed", IdentitySeed)(u"IdentityIncrement", IdentityIncrement)(u"Computed", Computed)(
               u"IsPersisted", IsPersisted)(u"DefaultName", DefaultName)(u"Default", Default)(u"Collation", Collation)(
               u"IsRowGuid", IsRowGuid)(u"IsSparse", IsSparse)(u"Description", Description)(
               u"ExtendedProperties", ExtendedProperties)(u"MaskingFunction", MaskingFunction)(
               u"Encryption", Encryption)(u"BaseType", BaseType)(u"GeneratedAlways", GeneratedAlways)
        .Finish();
}

// ---- IndexColumn

size_t IndexColumn::Hash() const { return HashMembers(Name, IsDescending, IsIncluded); }

QString IndexColumn::ToString() const {
    return RecordText(u"IndexColumn")(u"Name", Name)(u"IsDescending", IsDescending)(u"IsIncluded", IsIncluded).Finish();
}

// ---- IndexInfo

std::vector<IndexColumn> IndexInfo::KeyColumns() const {
    std::vector<IndexColumn> columns;
    for (const IndexColumn& column : Columns)
        if (!column.IsIncluded)
            columns.push_back(column);
    return columns;
}

std::vector<IndexColumn> IndexInfo::IncludedColumns() const {
    std::vector<IndexColumn> columns;
    for (const IndexColumn& column : Columns)
        if (column.IsIncluded)
            columns.push_back(column);
    return columns;
}

bool IndexInfo::IsClustered() const { return Type.startsWith(u"CLUSTERED", Qt::CaseSensitive); }

size_t IndexInfo::Hash() const {
    return HashMembers(Name, Type, IsUnique, IsPrimaryKey, IsUniqueConstraint, IsDisabled, Filter, Columns);
}

QString IndexInfo::ToString() const {
    return RecordText(u"IndexInfo")(u"Name", Name)(u"Type", Type)(u"IsUnique", IsUnique)(u"IsPrimaryKey", IsPrimaryKey)(
               u"IsUniqueConstraint", IsUniqueConstraint)(u"IsDisabled", IsDisabled)(u"Filter", Filter)(
               u"Columns", Columns)(u"KeyColumns", KeyColumns())(u"IncludedColumns", IncludedColumns())(u"IsClustered",
                                                                                                        IsClustered())
        .Finish();
}

// ---- ForeignKeyInfo

QString ForeignKeyInfo::ReferencedFullName() const { return Dotted(ReferencedSchema, ReferencedTable); }

size_t ForeignKeyInfo::Hash() const {
    return HashMembers(Name, Columns, ReferencedSchema, ReferencedTable, ReferencedColumns, OnDelete, OnUpdate,
                       IsDisabled, IsNotTrusted);
}

QString ForeignKeyInfo::ToString() const {
    return RecordText(u"ForeignKeyInfo")(u"Name", Name)(u"Columns", Columns)(u"ReferencedSchema", ReferencedSchema)(
               u"ReferencedTable", ReferencedTable)(u"ReferencedColumns", ReferencedColumns)(u"OnDelete", OnDelete)(
               u"OnUpdate", OnUpdate)(u"IsDisabled", IsDisabled)(u"IsNotTrusted", IsNotTrusted)(u"ReferencedFullName",
                                                                                                ReferencedFullName())
        .Finish();
}

// ---- CheckConstraintInfo

size_t CheckConstraintInfo::Hash() const { return HashMembers(Name, Column, Definition, IsDisabled); }

QString CheckConstraintInfo::ToString() const {
    return RecordText(u"CheckConstraintInfo")(u"Name", Name)(u"Column", Column)(u"Definition", Definition)(
               u"IsDisabled", IsDisabled)
        .Finish();
}

// ---- EdgeConnection

QString EdgeConnection::FromFullName() const { return Dotted(FromSchema, FromTable); }
QString EdgeConnection::ToFullName() const { return Dotted(ToSchema, ToTable); }

size_t EdgeConnection::Hash() const { return HashMembers(FromSchema, FromTable, ToSchema, ToTable); }

QString EdgeConnection::ToString() const {
    return RecordText(u"EdgeConnection")(u"FromSchema", FromSchema)(u"FromTable", FromTable)(u"ToSchema", ToSchema)(
               u"ToTable", ToTable)(u"FromFullName", FromFullName())(u"ToFullName", ToFullName())
        .Finish();
}

// ---- EdgeConstraintInfo

size_t EdgeConstraintInfo::Hash() const { return HashMembers(Name, Connections, OnDelete, IsDisabled); }

QString EdgeConstraintInfo::ToString() const {
    return RecordText(u"EdgeConstraintInfo")(u"Name", Name)(u"Connections", Connections)(u"OnDelete", OnDelete)(
               u"IsDisabled", IsDisabled)
        .Finish();
}

// ---- TableKind

QString ToString(TableKind kind) {
    switch (kind) {
    case TableKind::Table: return QStringLiteral("Table");
    case TableKind::Node: return QStringLiteral("Node");
    case TableKind::Edge: return QStringLiteral("Edge");
    case TableKind::External: return QStringLiteral("External");
    case TableKind::FileTable: return QStringLiteral("FileTable");
    }
    return QString::number(static_cast<int32_t>(kind));
}

// ---- ExternalTableInfo

size_t ExternalTableInfo::Hash() const {
    return HashMembers(DataSource, Location, FileFormat, RemoteSchema, RemoteObject);
}

QString ExternalTableInfo::ToString() const {
    return RecordText(u"ExternalTableInfo")(u"DataSource", DataSource)(u"Location", Location)(
               u"FileFormat", FileFormat)(u"RemoteSchema", RemoteSchema)(u"RemoteObject", RemoteObject)
        .Finish();
}

// ---- TableSpace

int64_t TableSpace::IndexKb() const { return NonNegativeDifference(UsedKb, DataKb); }
int64_t TableSpace::UnusedKb() const { return NonNegativeDifference(ReservedKb, UsedKb); }

size_t TableSpace::Hash() const { return HashMembers(Rows, ReservedKb, UsedKb, DataKb); }

QString TableSpace::ToString() const {
    return RecordText(u"TableSpace")(u"Rows", Rows)(u"ReservedKb", ReservedKb)(u"UsedKb", UsedKb)(u"DataKb", DataKb)(
               u"IndexKb", IndexKb())(u"UnusedKb", UnusedKb())
        .Finish();
}

// ---- TableInfo

QString TableInfo::FullName() const { return Dotted(Schema, Name); }

std::optional<IndexInfo> TableInfo::PrimaryKey() const {
    for (const IndexInfo& index : Indexes)
        if (index.IsPrimaryKey)
            return index;
    return std::nullopt;
}

size_t TableInfo::Hash() const {
    return HashMembers(Schema, Name, Kind, Description, Created, Modified, FileGroup, IsMemoryOptimized, TemporalType,
                       HistoryTable, External, Columns, Indexes, ForeignKeys, CheckConstraints, EdgeConstraints,
                       ExtendedProperties, Space);
}

QString TableInfo::ToString() const {
    return RecordText(u"TableInfo")(u"Schema", Schema)(u"Name", Name)(u"Kind", Kind)(u"Description", Description)(
               u"Created", Created)(u"Modified", Modified)(u"FileGroup", FileGroup)(
               u"IsMemoryOptimized", IsMemoryOptimized)(u"TemporalType", TemporalType)(u"HistoryTable", HistoryTable)(
               u"External", External)(u"Columns", Columns)(u"Indexes", Indexes)(u"ForeignKeys", ForeignKeys)(
               u"CheckConstraints", CheckConstraints)(u"EdgeConstraints", EdgeConstraints)(
               u"ExtendedProperties", ExtendedProperties)(u"FullName", FullName())(u"PrimaryKey", PrimaryKey())(
               u"Space", Space)
        .Finish();
}

// ---- TriggerInfo

QString TriggerInfo::FullName() const { return Schema ? Dotted(*Schema, Name) : Name; }

size_t TriggerInfo::Hash() const {
    return HashMembers(Schema, Name, Parent, Events, IsInsteadOf, IsDisabled, Created, Modified, Definition,
                       Description);
}

QString TriggerInfo::ToString() const {
    return RecordText(u"TriggerInfo")(u"Schema", Schema)(u"Name", Name)(u"Parent", Parent)(u"Events", Events)(
               u"IsInsteadOf", IsInsteadOf)(u"IsDisabled", IsDisabled)(u"Created", Created)(u"Modified", Modified)(
               u"Definition", Definition)(u"Description", Description)(u"FullName", FullName())
        .Finish();
}

}  // namespace Vantrel::Sql::Schema
