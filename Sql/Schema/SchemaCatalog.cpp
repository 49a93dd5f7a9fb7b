// The catalog: collects the records of one catalog batch under their parents'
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

// The list stored under `key`, taken out of the map; an empty one when there is none.
template <class Map>
typename Map::mapped_type Take(Map& map, const typename Map::key_type& key) {
    const auto found = map.find(key);
    if (found == map.end())
        return {};
    return std::move(found->second);
}

// The records of (id, record) pairs, without their ids.
template <class T>
std::vector<T> Records(std::vector<std::pair<int32_t, T>> numbered) {
    std::vector<T> records;
    records.reserve(numbered.size());
    for (auto& [id, record] : numbered)
        records.push_back(std::move(record));
    return records;
}

}  // namespace

size_t Catalog::KeyHash::operator()(const Address& a) const noexcept {
    size_t seed = static_cast<size_t>(a.Class);
    Platform::HashCombine(seed, std::hash<int32_t>{}(a.MajorId));
    Platform::HashCombine(seed, std::hash<int32_t>{}(a.MinorId));
    return seed;
}

size_t Catalog::KeyHash::operator()(const IndexKey& k) const noexcept {
    return std::hash<uint64_t>{}((uint64_t(uint32_t(k.TableId)) << 32) | uint32_t(k.IndexId));
}

// ---- Collecting

void Catalog::SetDatabase(QString name, DatabaseProperties properties) {
    texts_.Share(properties);
    databaseName_ = std::move(name);
    database_ = std::move(properties);
}

void Catalog::AddFile(DatabaseFile file) { Keep(files_, std::move(file)); }

void Catalog::AddSchema(int32_t schemaId, SchemaInfo schema) { Keep(schemas_, schemaId, std::move(schema)); }

void Catalog::AddTable(int32_t tableId, TableInfo table) { Keep(tables_, tableId, std::move(table)); }

void Catalog::AddColumn(int32_t tableId, int32_t columnId, ColumnInfo column) {
    // The reader gives an alias type's base type; any other column's is its type.
    if (!column.BaseType)
        column.BaseType = column.Type;
    column.ExtendedProperties = noProperties_;  // its own are given when built; the fresh empty list goes now
    Keep(columns_[tableId], columnId, std::move(column));
}

void Catalog::AddIndex(int32_t tableId, int32_t indexId, IndexInfo index) {
    Keep(indexes_[tableId], indexId, std::move(index));
}

void Catalog::AddIndexColumn(int32_t tableId, int32_t indexId, IndexColumn column) {
    Keep(indexColumns_[IndexKey{tableId, indexId}], std::move(column));
}

void Catalog::AddForeignKey(int32_t foreignKeyId, int32_t tableId, ForeignKeyInfo key) {
    Keep(foreignKeys_[tableId], foreignKeyId, std::move(key));
}

void Catalog::AddForeignKeyColumn(int32_t foreignKeyId, QString column, QString referencedColumn) {
    texts_.Share(column);
    texts_.Share(referencedColumn);
    foreignKeyColumns_[foreignKeyId].emplace_back(std::move(column), std::move(referencedColumn));
}

void Catalog::AddCheckConstraint(int32_t tableId, CheckConstraintInfo check) {
    Keep(checks_[tableId], std::move(check));
}

void Catalog::AddEdgeConnection(int32_t tableId, int32_t constraintId, EdgeConstraintInfo constraint,
                                EdgeConnection connection) {
    if (!edgeConnections_.contains(constraintId))
        Keep(edgeConstraints_[tableId], constraintId, std::move(constraint));
    Keep(edgeConnections_[constraintId], std::move(connection));
}

void Catalog::AddModule(int32_t objectId, RoutineInfo module) { Keep(modules_, objectId, std::move(module)); }

void Catalog::AddModuleColumn(int32_t objectId, int32_t columnId, ColumnInfo column) {
    Keep(moduleColumns_[objectId], columnId, std::move(column));
}

void Catalog::AddParameter(int32_t objectId, int32_t parameterId, ParameterInfo parameter) {
    Keep(parameters_[objectId], parameterId, std::move(parameter));
}

void Catalog::AddTrigger(int32_t objectId, TriggerInfo trigger) { Keep(triggers_, objectId, std::move(trigger)); }

void Catalog::AddUserType(int32_t typeId, UserTypeInfo type, std::optional<int32_t> tableObjectId) {
    if (tableObjectId)
        typeTables_.insert_or_assign(typeId, *tableObjectId);
    Keep(userTypes_, typeId, std::move(type));
}

void Catalog::AddSequence(int32_t objectId, SequenceInfo sequence) { Keep(sequences_, objectId, std::move(sequence)); }

void Catalog::AddSynonym(int32_t objectId, SynonymInfo synonym) { Keep(synonyms_, objectId, std::move(synonym)); }

void Catalog::AddPrincipal(int32_t principalId, PrincipalInfo principal) {
    Keep(principals_, principalId, std::move(principal));
}

void Catalog::AddRoleMember(QString role, QString member) {
    texts_.Share(role);
    texts_.Share(member);
    roleMembers_.emplace_back(std::move(role), std::move(member));
}

void Catalog::AddPermission(PermissionInfo permission) { Keep(permissions_, std::move(permission)); }

void Catalog::AddDependency(DependencyInfo dependency) { Keep(dependencies_, std::move(dependency)); }

void Catalog::AddExtendedProperty(PropertyClass propertyClass, int32_t majorId, int32_t minorId, QString name,
                                  QString value) {
    const Address address{propertyClass, majorId, minorId};
    if (name == SchemaTexts::DescriptionProperty) {
        SharedOptional<QString> description(std::move(value));
        texts_.Share(description);
        descriptions_.insert_or_assign(address, std::move(description));
    } else if (name != SchemaTexts::ToolsSupportProperty) {
        Keep(extendedProperties_[address], ExtendedProperty{std::move(name), std::move(value)});
    }
}

void Catalog::SetSpace(int32_t tableId, TableSpace space) { spaces_.insert_or_assign(tableId, space); }

SharedOptional<QString> Catalog::Description(PropertyClass propertyClass, int32_t majorId, int32_t minorId) const {
    const auto found = descriptions_.find(Address{propertyClass, majorId, minorId});
    return found == descriptions_.end() ? SharedOptional<QString>() : found->second;
}

List<ExtendedProperty> Catalog::PropertiesOf(PropertyClass propertyClass, int32_t majorId, int32_t minorId) const {
    const auto found = extendedProperties_.find(Address{propertyClass, majorId, minorId});
    return found == extendedProperties_.end() ? noProperties_ : List<ExtendedProperty>(found->second);
}

// ---- Building

DatabaseSchema Catalog::Build(const QString& server) {
    if (!databaseName_)
        throw InvalidOperationException(QStringLiteral("The catalog query did not return the database."));

    DatabaseProperties properties = std::move(database_);
    properties.Description = Description(PropertyClass::Database, 0, 0);
    properties.Files = List<DatabaseFile>(std::move(files_));
    properties.ExtendedProperties = PropertiesOf(PropertyClass::Database, 0, 0);

    for (auto& [id, schema] : schemas_) {
        schema.Description = Description(PropertyClass::Schema, id, 0);
        schema.ExtendedProperties = PropertiesOf(PropertyClass::Schema, id, 0);
    }

    QSet<QString> known;
    known.reserve(qsizetype(tables_.size() + modules_.size() + triggers_.size()));

    std::vector<TableInfo> tables;
    tables.reserve(tables_.size());
    for (auto& [id, table] : tables_) {
        tables.push_back(BuildTable(id, std::move(table)));
        known.insert(tables.back().FullName());
    }

    std::vector<ViewInfo> views;
    std::vector<RoutineInfo> routines;
    for (auto& [id, module] : modules_) {
        if (module.Kind == ViewTypeDescription) {
            views.push_back(BuildView(id, std::move(module)));
            known.insert(views.back().FullName());
        } else {
            routines.push_back(BuildRoutine(id, std::move(module)));
            known.insert(routines.back().FullName());
        }
    }

    for (auto& [id, trigger] : triggers_) {
        trigger.Description = Description(PropertyClass::ObjectOrColumn, id, 0);
        known.insert(trigger.FullName());
    }

    for (auto& [id, type] : userTypes_) {
        if (const auto table = typeTables_.find(id); table != typeTables_.end())
            type.Columns = ModuleColumns(table->second);
        type.Description = Description(PropertyClass::Type, id, 0);
    }
    for (auto& [id, sequence] : sequences_)
        sequence.Description = Description(PropertyClass::ObjectOrColumn, id, 0);
    for (auto& [id, synonym] : synonyms_)
        synonym.Description = Description(PropertyClass::ObjectOrColumn, id, 0);

    // Memberships grouped once by member and by role, each in list order.
    QHash<QString, std::vector<QString>> memberOf;
    QHash<QString, std::vector<QString>> members;
    for (const auto& [role, member] : roleMembers_) {
        memberOf[member].push_back(role);
        members[role].push_back(member);
    }
    for (auto& [id, principal] : principals_) {
        principal.MemberOf = List<QString>(memberOf.value(principal.Name));
        principal.Members = List<QString>(members.value(principal.Name));
        principal.Description = Description(PropertyClass::DatabasePrincipal, id, 0);
    }

    std::vector<DependencyInfo> dependencies;
    for (DependencyInfo& dependency : dependencies_)
        if (known.contains(dependency.Referencing))
            dependencies.push_back(std::move(dependency));

    return DatabaseSchema{server,
                          std::move(*databaseName_),
                          std::move(properties),
                          Records(std::move(schemas_)),
                          std::move(tables),
                          std::move(views),
                          std::move(routines),
                          Records(std::move(triggers_)),
                          Records(std::move(userTypes_)),
                          Records(std::move(sequences_)),
                          Records(std::move(synonyms_)),
                          Records(std::move(principals_)),
                          std::move(permissions_),
                          std::move(dependencies)};
}

TableInfo Catalog::BuildTable(int32_t tableId, TableInfo table) {
    std::vector<Numbered<ColumnInfo>> columnRows = Take(columns_, tableId);
    std::vector<ColumnInfo> columns;
    columns.reserve(columnRows.size());
    for (auto& [columnId, column] : columnRows) {
        column.Description = Description(PropertyClass::ObjectOrColumn, tableId, columnId);
        column.ExtendedProperties = PropertiesOf(PropertyClass::ObjectOrColumn, tableId, columnId);
        columns.push_back(std::move(column));
    }

    std::vector<Numbered<IndexInfo>> indexRows = Take(indexes_, tableId);
    std::vector<IndexInfo> indexes;
    indexes.reserve(indexRows.size());
    for (auto& [indexId, index] : indexRows) {
        index.Columns = List<IndexColumn>(Take(indexColumns_, IndexKey{tableId, indexId}));
        indexes.push_back(std::move(index));
    }

    std::vector<Numbered<ForeignKeyInfo>> keyRows = Take(foreignKeys_, tableId);
    std::vector<ForeignKeyInfo> foreignKeys;
    foreignKeys.reserve(keyRows.size());
    for (auto& [keyId, key] : keyRows) {
        const std::vector<NamePair> pairs = Take(foreignKeyColumns_, keyId);
        std::vector<QString> from, to;
        from.reserve(pairs.size());
        to.reserve(pairs.size());
        for (const auto& [column, referenced] : pairs) {
            from.push_back(column);
            to.push_back(referenced);
        }
        key.Columns = List<QString>(std::move(from));
        key.ReferencedColumns = List<QString>(std::move(to));
        foreignKeys.push_back(std::move(key));
    }

    std::vector<Numbered<EdgeConstraintInfo>> edgeRows = Take(edgeConstraints_, tableId);
    std::vector<EdgeConstraintInfo> edgeConstraints;
    edgeConstraints.reserve(edgeRows.size());
    for (auto& [constraintId, constraint] : edgeRows) {
        constraint.Connections = List<EdgeConnection>(Take(edgeConnections_, constraintId));
        edgeConstraints.push_back(std::move(constraint));
    }

    table.Description = Description(PropertyClass::ObjectOrColumn, tableId, 0);
    table.Columns = List<ColumnInfo>(std::move(columns));
    table.Indexes = List<IndexInfo>(std::move(indexes));
    table.ForeignKeys = List<ForeignKeyInfo>(std::move(foreignKeys));
    table.CheckConstraints = List<CheckConstraintInfo>(Take(checks_, tableId));
    table.EdgeConstraints = List<EdgeConstraintInfo>(std::move(edgeConstraints));
    table.ExtendedProperties = PropertiesOf(PropertyClass::ObjectOrColumn, tableId, 0);
    if (const auto space = spaces_.find(tableId); space != spaces_.end())
        table.Space = space->second;
    return table;
}

ViewInfo Catalog::BuildView(int32_t objectId, RoutineInfo module) {
    return ViewInfo{std::move(module.Schema),
                    std::move(module.Name),
                    Description(PropertyClass::ObjectOrColumn, objectId, 0),
                    module.Created,
                    module.Modified,
                    std::move(module.Definition),
                    module.IsSchemaBound,
                    module.UsesAnsiNulls,
                    module.UsesQuotedIdentifier,
                    ModuleColumns(objectId),
                    PropertiesOf(PropertyClass::ObjectOrColumn, objectId, 0)};
}

RoutineInfo Catalog::BuildRoutine(int32_t objectId, RoutineInfo module) {
    std::vector<ParameterInfo> parameters;
    for (auto& [parameterId, parameter] : Take(parameters_, objectId)) {
        if (parameterId == ReturnValueParameter) {
            if (!module.ReturnType)
                module.ReturnType = parameter.Type;
        } else if (parameterId > ReturnValueParameter) {
            parameter.Description = Description(PropertyClass::Parameter, objectId, parameterId);
            parameters.push_back(std::move(parameter));
        }
    }
    module.Description = Description(PropertyClass::ObjectOrColumn, objectId, 0);
    module.Parameters = List<ParameterInfo>(std::move(parameters));
    module.Columns = ModuleColumns(objectId);
    module.ExtendedProperties = PropertiesOf(PropertyClass::ObjectOrColumn, objectId, 0);
    return module;
}

List<ColumnInfo> Catalog::ModuleColumns(int32_t objectId) {
    // Not taken out: a table type's table object may serve more than one type.
    const auto found = moduleColumns_.find(objectId);
    if (found == moduleColumns_.end())
        return List<ColumnInfo>();
    std::vector<ColumnInfo> columns;
    columns.reserve(found->second.size());
    for (const auto& [columnId, row] : found->second) {
        ColumnInfo column = row;
        column.Description = Description(PropertyClass::ObjectOrColumn, objectId, columnId);
        column.ExtendedProperties = PropertiesOf(PropertyClass::ObjectOrColumn, objectId, columnId);
        columns.push_back(std::move(column));
    }
    return List<ColumnInfo>(std::move(columns));
}

}  // namespace Vantrel::Sql::Schema
