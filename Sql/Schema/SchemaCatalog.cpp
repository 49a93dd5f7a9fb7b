// The catalog: collects the rows of one catalog batch under their parents'
// ids and assembles them into the schema model in one pass of lookups.

#include "Sql/Schema/SchemaCatalog.h"

#include "Platform/Types/RecordText.h"
#include "Sql/Schema/SchemaTexts.h"
#include "Sql/SqlFailures.h"

#include <QHash>
#include <QSet>

namespace Vantrel::Sql::Schema {

using Catalog = SchemaReader::Catalog;

namespace {

// The list stored under `key`, or an empty one; looking does not store anything.
template <class Map>
const typename Map::mapped_type& Find(const Map& map, const typename Map::key_type& key) {
    static const typename Map::mapped_type none;
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

template <class T>
List<T> ListOf(const std::vector<T>& items) {
    return List<T>(items);
}

}  // namespace

size_t Catalog::KeyHash::operator()(const Address& a) const noexcept {
    size_t seed = a.Class;
    Platform::HashCombine(seed, std::hash<int32_t>{}(a.MajorId));
    Platform::HashCombine(seed, std::hash<int32_t>{}(a.MinorId));
    return seed;
}

size_t Catalog::KeyHash::operator()(const IndexKey& k) const noexcept {
    return std::hash<uint64_t>{}((uint64_t(uint32_t(k.TableId)) << 32) | uint32_t(k.IndexId));
}

// ---- Collecting

void Catalog::AddColumn(int32_t tableId, int32_t columnId, ColumnRow row) {
    Rows(Columns, tableId).emplace_back(columnId, std::move(row));
}

void Catalog::AddIndex(int32_t tableId, int32_t indexId, IndexRow row) {
    Rows(Indexes, tableId).emplace_back(indexId, std::move(row));
}

void Catalog::AddIndexColumn(int32_t tableId, int32_t indexId, IndexColumn column) {
    Rows(IndexColumns, IndexKey{tableId, indexId}).push_back(std::move(column));
}

void Catalog::AddForeignKey(int32_t foreignKeyId, int32_t tableId, ForeignKeyRow row) {
    Rows(ForeignKeys, tableId).emplace_back(foreignKeyId, std::move(row));
}

void Catalog::AddForeignKeyColumn(int32_t foreignKeyId, QString column, QString referencedColumn) {
    Rows(ForeignKeyColumns, foreignKeyId).emplace_back(std::move(column), std::move(referencedColumn));
}

void Catalog::AddEdgeConnection(int32_t tableId, int32_t constraintId, EdgeConstraintRow row,
                                EdgeConnection connection) {
    if (!EdgeConnections.contains(constraintId))
        Rows(EdgeConstraints, tableId).emplace_back(constraintId, std::move(row));
    Rows(EdgeConnections, constraintId).push_back(std::move(connection));
}

void Catalog::AddModuleColumn(int32_t objectId, int32_t columnId, ColumnRow row) {
    Rows(ModuleColumnRows, objectId).emplace_back(columnId, std::move(row));
}

void Catalog::AddParameter(int32_t objectId, int32_t parameterId, ParameterRow row) {
    Rows(Parameters, objectId).emplace_back(parameterId, std::move(row));
}

void Catalog::AddExtendedProperty(uint8_t propertyClass, int32_t majorId, int32_t minorId, QString name,
                                  QString value) {
    const Address address{propertyClass, majorId, minorId};
    if (name == SchemaTexts::DescriptionProperty)
        Descriptions.insert_or_assign(address, std::move(value));
    else if (name != SchemaTexts::ToolsSupportProperty)
        Rows(ExtendedProperties, address).push_back(ExtendedProperty{std::move(name), std::move(value)});
}

std::optional<QString> Catalog::Description(uint8_t propertyClass, int32_t majorId, int32_t minorId) const {
    const auto found = Descriptions.find(Address{propertyClass, majorId, minorId});
    if (found == Descriptions.end())
        return std::nullopt;
    return found->second;
}

List<ExtendedProperty> Catalog::PropertiesOf(uint8_t propertyClass, int32_t majorId, int32_t minorId) const {
    return ListOf(Find(ExtendedProperties, Address{propertyClass, majorId, minorId}));
}

// ---- Building

DatabaseSchema Catalog::Build(const QString& server) const {
    if (!Database)
        throw InvalidOperationException(QStringLiteral("The catalog query did not return the database."));
    const DatabaseRow& db = *Database;

    DatabaseProperties properties{db.Collation,         db.CompatibilityLevel, db.RecoveryModel,     db.Created,
                                  db.Edition,           db.ServiceObjective,   Description(0, 0, 0), ListOf(Files),
                                  PropertiesOf(0, 0, 0)};
    properties.Options = db.Options;

    std::vector<SchemaInfo> schemas;
    schemas.reserve(Schemas.size());
    for (const SchemaRow& s : Schemas)
        schemas.push_back(SchemaInfo{s.Name, s.Owner, Description(3, s.Id, 0), PropertiesOf(3, s.Id, 0)});

    QSet<QString> known;
    known.reserve(qsizetype(TableIds.size() + ModuleIds.size() + Triggers.size()));

    std::vector<TableInfo> tables;
    tables.reserve(TableIds.size());
    for (int32_t id : TableIds) {
        tables.push_back(BuildTable(id, Tables.at(id)));
        known.insert(tables.back().FullName());
    }

    std::vector<ViewInfo> views;
    std::vector<RoutineInfo> routines;
    for (int32_t id : ModuleIds) {
        const ModuleRow& module = Modules.at(id);
        if (module.Kind == u"VIEW") {
            views.push_back(BuildView(id, module));
            known.insert(views.back().FullName());
        } else {
            routines.push_back(BuildRoutine(id, module));
            known.insert(routines.back().FullName());
        }
    }

    std::vector<TriggerInfo> triggers;
    triggers.reserve(Triggers.size());
    for (const auto& [id, row] : Triggers) {
        std::vector<QString> events;
        if (row.Events)
            for (const QString& piece : row.Events->split(u','))
                events.push_back(piece);
        triggers.push_back(TriggerInfo{row.Schema, row.Name, row.Parent, std::move(events), row.IsInsteadOf,
                                       row.IsDisabled, row.Created, row.Modified, row.Definition,
                                       Description(1, id, 0)});
        known.insert(triggers.back().FullName());
    }

    std::vector<UserTypeInfo> userTypes;
    userTypes.reserve(UserTypes.size());
    for (const auto& [id, row] : UserTypes)
        userTypes.push_back(UserTypeInfo{row.Schema, row.Name, row.IsTableType, row.BaseType, row.Nullable,
                                         row.TableObjectId ? ModuleColumns(*row.TableObjectId) : List<ColumnInfo>(),
                                         Description(6, id, 0)});

    std::vector<SequenceInfo> sequences;
    sequences.reserve(Sequences.size());
    for (const auto& [id, row] : Sequences)
        sequences.push_back(SequenceInfo{row.Schema, row.Name, row.Type, row.Start, row.Increment, row.Minimum,
                                         row.Maximum, row.IsCycling, row.Cache, Description(1, id, 0)});

    std::vector<SynonymInfo> synonyms;
    synonyms.reserve(Synonyms.size());
    for (const auto& [id, row] : Synonyms)
        synonyms.push_back(SynonymInfo{row.Schema, row.Name, row.Target, Description(1, id, 0)});

    // Memberships grouped once by member and by role, each in list order.
    QHash<QString, std::vector<QString>> memberOf;
    QHash<QString, std::vector<QString>> members;
    for (const auto& [role, member] : RoleMembers) {
        memberOf[member].push_back(role);
        members[role].push_back(member);
    }
    std::vector<PrincipalInfo> principals;
    principals.reserve(Principals.size());
    for (const auto& [id, row] : Principals) {
        PrincipalInfo principal{row.Name,
                                row.Type,
                                row.DefaultSchema,
                                row.AuthenticationType,
                                row.Created,
                                memberOf.value(row.Name),
                                members.value(row.Name),
                                Description(4, id, 0)};
        principal.Login = row.Login;
        principals.push_back(std::move(principal));
    }

    std::vector<DependencyInfo> dependencies;
    for (const DependencyInfo& dependency : Dependencies)
        if (known.contains(dependency.Referencing))
            dependencies.push_back(dependency);

    return DatabaseSchema{server,
                          db.Name,
                          std::move(properties),
                          std::move(schemas),
                          std::move(tables),
                          std::move(views),
                          std::move(routines),
                          std::move(triggers),
                          std::move(userTypes),
                          std::move(sequences),
                          std::move(synonyms),
                          std::move(principals),
                          ListOf(Permissions),
                          std::move(dependencies)};
}

TableInfo Catalog::BuildTable(int32_t tableId, const TableRow& row) const {
    std::vector<ColumnInfo> columns;
    const auto& columnRows = Find(Columns, tableId);
    columns.reserve(columnRows.size());
    for (const auto& [columnId, c] : columnRows) {
        ColumnInfo column{c.Name,
                          c.Type,
                          c.Nullable,
                          c.IsIdentity,
                          c.IdentitySeed,
                          c.IdentityIncrement,
                          c.Computed,
                          c.IsPersisted,
                          c.DefaultName,
                          c.Default,
                          c.Collation,
                          c.IsRowGuid,
                          c.IsSparse,
                          Description(1, tableId, columnId),
                          PropertiesOf(1, tableId, columnId)};
        column.MaskingFunction = c.MaskingFunction;
        if (c.EncryptionKey)
            column.Encryption = ColumnEncryption{*c.EncryptionKey, c.EncryptionType.value_or(QString()),
                                                 c.EncryptionAlgorithm.value_or(QString())};
        // The base type of a column of a system type is its type; the reader
        // gives only an alias type's.
        column.BaseType = c.BaseType ? c.BaseType : std::optional<QString>(c.Type);
        column.GeneratedAlways = c.GeneratedAlways;
        columns.push_back(std::move(column));
    }

    std::vector<IndexInfo> indexes;
    for (const auto& [indexId, i] : Find(Indexes, tableId))
        indexes.push_back(IndexInfo{i.Name, i.Type, i.IsUnique, i.IsPrimaryKey, i.IsUniqueConstraint, i.IsDisabled,
                                    i.Filter, ListOf(Find(IndexColumns, IndexKey{tableId, indexId}))});

    std::vector<ForeignKeyInfo> foreignKeys;
    for (const auto& [keyId, k] : Find(ForeignKeys, tableId)) {
        const auto& pairs = Find(ForeignKeyColumns, keyId);
        std::vector<QString> from, to;
        from.reserve(pairs.size());
        to.reserve(pairs.size());
        for (const auto& [column, referenced] : pairs) {
            from.push_back(column);
            to.push_back(referenced);
        }
        foreignKeys.push_back(ForeignKeyInfo{k.Name, std::move(from), k.ReferencedSchema, k.ReferencedTable,
                                             std::move(to), k.OnDelete, k.OnUpdate, k.IsDisabled, k.IsNotTrusted});
    }

    std::vector<EdgeConstraintInfo> edgeConstraints;
    for (const auto& [constraintId, e] : Find(EdgeConstraints, tableId))
        edgeConstraints.push_back(
            EdgeConstraintInfo{e.Name, ListOf(Find(EdgeConnections, constraintId)), e.OnDelete, e.IsDisabled});

    TableInfo table{row.Schema,
                    row.Name,
                    row.Kind,
                    Description(1, tableId, 0),
                    row.Created,
                    row.Modified,
                    row.FileGroup,
                    row.IsMemoryOptimized,
                    row.TemporalType,
                    row.HistoryTable,
                    row.External,
                    std::move(columns),
                    std::move(indexes),
                    std::move(foreignKeys),
                    ListOf(Find(Checks, tableId)),
                    std::move(edgeConstraints),
                    PropertiesOf(1, tableId, 0)};
    if (const auto space = Spaces.find(tableId); space != Spaces.end())
        table.Space = space->second;
    return table;
}

ViewInfo Catalog::BuildView(int32_t objectId, const ModuleRow& row) const {
    return ViewInfo{row.Schema,
                    row.Name,
                    Description(1, objectId, 0),
                    row.Created,
                    row.Modified,
                    row.Definition,
                    row.IsSchemaBound,
                    row.UsesAnsiNulls,
                    row.UsesQuotedIdentifier,
                    ModuleColumns(objectId),
                    PropertiesOf(1, objectId, 0)};
}

RoutineInfo Catalog::BuildRoutine(int32_t objectId, const ModuleRow& row) const {
    std::optional<QString> returnType;
    std::vector<ParameterInfo> parameters;
    for (const auto& [parameterId, p] : Find(Parameters, objectId)) {
        if (parameterId == 0) {
            if (!returnType)
                returnType = p.Type;
        } else if (parameterId > 0) {
            parameters.push_back(
                ParameterInfo{p.Name, p.Type, p.IsOutput, p.IsReadOnly, Description(2, objectId, parameterId)});
        }
    }
    return RoutineInfo{row.Schema,
                       row.Name,
                       row.Kind,
                       Description(1, objectId, 0),
                       row.Created,
                       row.Modified,
                       row.Definition,
                       row.IsSchemaBound,
                       row.UsesAnsiNulls,
                       row.UsesQuotedIdentifier,
                       row.ExecuteAs,
                       std::move(returnType),
                       std::move(parameters),
                       ModuleColumns(objectId),
                       PropertiesOf(1, objectId, 0)};
}

List<ColumnInfo> Catalog::ModuleColumns(int32_t objectId) const {
    std::vector<ColumnInfo> columns;
    const auto& rows = Find(ModuleColumnRows, objectId);
    columns.reserve(rows.size());
    for (const auto& [columnId, c] : rows) {
        ColumnInfo column;
        column.Name = c.Name;
        column.Type = c.Type;
        column.Nullable = c.Nullable;
        column.IsIdentity = c.IsIdentity;
        column.Collation = c.Collation;
        column.Description = Description(1, objectId, columnId);
        column.ExtendedProperties = PropertiesOf(1, objectId, columnId);
        columns.push_back(std::move(column));
    }
    return List<ColumnInfo>(std::move(columns));
}

}  // namespace Vantrel::Sql::Schema
