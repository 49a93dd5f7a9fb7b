#pragma once
// Small builders of schema-model records for tests. Each call makes one
// record with fresh lists; anything not given takes the value a plain user
// table would have (schema dbo, kind Table, NON_TEMPORAL_TABLE, no space).
// The records are plain structs, so a test that needs more sets members on
// the result:
//
//   using namespace Vantrel::Testing::SchemaFixture;
//   TableInfo customer = Table("dbo.Customer",
//       {IdentityColumn("Id"), Column("Email", "nvarchar(200)"), Column("Code", "char(4)", false)},
//       {PrimaryKey({"Id"}), Index("IX_Code", {"Code"}, {}, true)},
//       {ForeignKey("FK_Customer_Region", {"RegionId"}, "dbo.Region", {"Id"})});
//   customer.IsMemoryOptimized = true;
//   DatabaseSchema db = Database({customer}, {Trigger("dbo.Customer", "trgAudit")});

#include "Sql/Schema/DatabaseSchema.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace Vantrel::Testing::SchemaFixture {

using namespace Vantrel::Sql::Schema;

// "dbo.Customer" -> {"dbo", "Customer"}; a name without "." is in dbo.
inline std::pair<QString, QString> SplitFullName(const QString& fullName) {
    const qsizetype dot = fullName.indexOf(u'.');
    if (dot < 0)
        return {QStringLiteral("dbo"), fullName};
    return {fullName.left(dot), fullName.mid(dot + 1)};
}

// A stored column of the given type text.
inline ColumnInfo Column(const QString& name, const QString& type, bool nullable = true) {
    ColumnInfo column;
    column.Name = name;
    column.Type = type;
    column.Nullable = nullable;
    column.BaseType = type;
    return column;
}

// A NOT NULL identity column with seed 1 and increment 1.
inline ColumnInfo IdentityColumn(const QString& name, const QString& type = QStringLiteral("int")) {
    ColumnInfo column = Column(name, type, false);
    column.IsIdentity = true;
    column.IdentitySeed = QStringLiteral("1");
    column.IdentityIncrement = QStringLiteral("1");
    return column;
}

// A computed column with the given definition.
inline ColumnInfo ComputedColumn(const QString& name, const QString& type, const QString& definition,
                                 bool persisted = false) {
    ColumnInfo column = Column(name, type);
    column.Computed = definition;
    column.IsPersisted = persisted;
    return column;
}

// An index over the key columns, then the included ones.
inline IndexInfo Index(const QString& name, const QStringList& keyColumns, const QStringList& included = {},
                       bool unique = false, const QString& type = QStringLiteral("NONCLUSTERED")) {
    std::vector<IndexColumn> columns;
    for (const QString& column : keyColumns)
        columns.push_back(IndexColumn{column, false, false});
    for (const QString& column : included)
        columns.push_back(IndexColumn{column, false, true});
    IndexInfo index;
    index.Name = name;
    index.Type = type;
    index.IsUnique = unique;
    index.Columns = List<IndexColumn>(std::move(columns));
    return index;
}

// A unique index (not a constraint).
inline IndexInfo UniqueIndex(const QString& name, const QStringList& keyColumns, const QStringList& included = {}) {
    return Index(name, keyColumns, included, true);
}

// A clustered primary key over the columns.
inline IndexInfo PrimaryKey(const QStringList& keyColumns, const QString& name = QStringLiteral("PK"),
                            const QString& type = QStringLiteral("CLUSTERED")) {
    IndexInfo index = Index(name, keyColumns, {}, true, type);
    index.IsPrimaryKey = true;
    return index;
}

// A foreign key from columns to the referenced table ("schema.name") and its columns.
inline ForeignKeyInfo ForeignKey(const QString& name, const QStringList& columns, const QString& referencedFullName,
                                 const QStringList& referencedColumns) {
    const auto [schema, table] = SplitFullName(referencedFullName);
    ForeignKeyInfo key;
    key.Name = name;
    key.Columns = List<QString>(std::vector<QString>(columns.begin(), columns.end()));
    key.ReferencedSchema = schema;
    key.ReferencedTable = table;
    key.ReferencedColumns = List<QString>(std::vector<QString>(referencedColumns.begin(), referencedColumns.end()));
    key.OnDelete = QStringLiteral("NO_ACTION");
    key.OnUpdate = QStringLiteral("NO_ACTION");
    return key;
}

// A user table ("schema.name") with its columns, indexes and foreign keys.
inline TableInfo Table(const QString& fullName, std::vector<ColumnInfo> columns, std::vector<IndexInfo> indexes = {},
                       std::vector<ForeignKeyInfo> foreignKeys = {}) {
    const auto [schema, name] = SplitFullName(fullName);
    TableInfo table;
    table.Schema = schema;
    table.Name = name;
    table.TemporalType = SchemaTexts::NonTemporalTable.toString();
    table.Columns = List<ColumnInfo>(std::move(columns));
    table.Indexes = List<IndexInfo>(std::move(indexes));
    table.ForeignKeys = List<ForeignKeyInfo>(std::move(foreignKeys));
    return table;
}

// An AFTER trigger on the table or view "schema.name", in the table's schema,
// firing on the given events.
inline TriggerInfo Trigger(const QString& parentFullName, const QString& name, bool disabled = false,
                           const QStringList& events = {QStringLiteral("UPDATE")}) {
    TriggerInfo trigger;
    trigger.Schema = SplitFullName(parentFullName).first;
    trigger.Name = name;
    trigger.Parent = parentFullName;
    trigger.Events = List<QString>(std::vector<QString>(events.begin(), events.end()));
    trigger.IsDisabled = disabled;
    return trigger;
}

// A database-level trigger (no schema, no parent).
inline TriggerInfo DatabaseTrigger(const QString& name) {
    TriggerInfo trigger;
    trigger.Name = name;
    trigger.Events = List<QString>{QStringLiteral("CREATE_TABLE")};
    return trigger;
}

// A server of the given engine edition (3: Enterprise, 5: Azure SQL Database) and version.
inline ServerInfo Server(int32_t engineEdition = 3, const QString& productVersion = QStringLiteral("16.0.4135.4")) {
    ServerInfo server;
    server.Name = QStringLiteral("localhost");
    server.ProductVersion = productVersion;
    server.EngineEdition = engineEdition;
    return server;
}

// A database "Test" on server "localhost" holding the tables and triggers;
// ServerInfo as given (absent by default, as when the server query failed).
inline DatabaseSchema Database(std::vector<TableInfo> tables, std::vector<TriggerInfo> triggers = {},
                               std::optional<ServerInfo> server = std::nullopt) {
    DatabaseSchema database;
    database.Server = QStringLiteral("localhost");
    database.Database = QStringLiteral("Test");
    database.Properties.CompatibilityLevel = 160;
    database.Properties.RecoveryModel = QStringLiteral("FULL");
    database.Tables = List<TableInfo>(std::move(tables));
    database.Triggers = List<TriggerInfo>(std::move(triggers));
    database.ServerInfo = std::move(server);
    return database;
}

}  // namespace Vantrel::Testing::SchemaFixture
