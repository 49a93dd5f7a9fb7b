#pragma once
// The schema reader's catalog: it takes the records the row readers make of
// the catalog batch's rows, groups them under their parents' ids as they
// arrive, and builds the DatabaseSchema after the last result set. Rows
// arrive as the model's own records, with the ids that tie them together
// beside them; the owner's lists, descriptions and extended properties are
// filled in when the schema is built. Equal texts of every record it takes
// share one copy (a schema's texts repeat by the thousand), and records
// without extended properties share one empty list. One catalog belongs to
// one read on one thread.

#include "Sql/Schema/CatalogCodes.h"
#include "Sql/Schema/CatalogRow.h"
#include "Sql/Schema/DatabaseSchema.h"
#include "Sql/Schema/SchemaReader.h"
#include "Sql/Schema/SharedOptional.h"
#include "Sql/Schema/TextPool.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vantrel::Sql::Schema {

class SchemaReader::Catalog {
public:
    // The database's name and properties (result set 0); Description, Files
    // and ExtendedProperties are filled in when built.
    void SetDatabase(QString name, DatabaseProperties properties);
    void AddFile(DatabaseFile file);
    void AddSchema(int32_t schemaId, SchemaInfo schema);
    // A table without its lists; tables are kept in the order they are added.
    void AddTable(int32_t tableId, TableInfo table);
    // A table's column. One without a base type takes its type as base type.
    void AddColumn(int32_t tableId, int32_t columnId, ColumnInfo column);
    void AddIndex(int32_t tableId, int32_t indexId, IndexInfo index);
    void AddIndexColumn(int32_t tableId, int32_t indexId, IndexColumn column);
    void AddForeignKey(int32_t foreignKeyId, int32_t tableId, ForeignKeyInfo key);
    void AddForeignKeyColumn(int32_t foreignKeyId, QString column, QString referencedColumn);
    void AddCheckConstraint(int32_t tableId, CheckConstraintInfo check);
    // One row per clause: the constraint is kept once, every connection.
    void AddEdgeConnection(int32_t tableId, int32_t constraintId, EdgeConstraintInfo constraint,
                           EdgeConnection connection);
    // A view (Kind "VIEW") or a routine: the routine record holds what either needs.
    void AddModule(int32_t objectId, RoutineInfo module);
    // A column of a view, table-valued function or table type.
    void AddModuleColumn(int32_t objectId, int32_t columnId, ColumnInfo column);
    // A parameter; number 0 is a scalar function's return value.
    void AddParameter(int32_t objectId, int32_t parameterId, ParameterInfo parameter);
    void AddTrigger(int32_t objectId, TriggerInfo trigger);
    // A table type's columns are those of its table object.
    void AddUserType(int32_t typeId, UserTypeInfo type, std::optional<int32_t> tableObjectId);
    void AddSequence(int32_t objectId, SequenceInfo sequence);
    void AddSynonym(int32_t objectId, SynonymInfo synonym);
    void AddPrincipal(int32_t principalId, PrincipalInfo principal);
    void AddRoleMember(QString role, QString member);
    void AddPermission(PermissionInfo permission);
    // Kept when built only when the referencing object is in the model.
    void AddDependency(DependencyInfo dependency);
    // "MS_Description" becomes the owner's description, the tools-support
    // property is dropped, any other is kept as an ExtendedProperty.
    void AddExtendedProperty(PropertyClass propertyClass, int32_t majorId, int32_t minorId, QString name,
                             QString value);
    void SetSpace(int32_t tableId, TableSpace space);

    // The schema, with `server` as its Server and no ServerInfo; the records
    // are moved into it, so it is called once, after the last row.
    // InvalidOperationException "The catalog query did not return the
    // database." without a database row.
    DatabaseSchema Build(const QString& server);

private:
    // Where the server keeps an extended property.
    struct Address {
        PropertyClass Class = PropertyClass::Database;
        int32_t MajorId = 0;
        int32_t MinorId = 0;
        bool operator==(const Address&) const = default;
    };
    // An index of a table: (table object id, index id).
    struct IndexKey {
        int32_t TableId = 0;
        int32_t IndexId = 0;
        bool operator==(const IndexKey&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Address& a) const noexcept;
        size_t operator()(const IndexKey& k) const noexcept;
    };

    template <class Key, class T>
    using ListMap =
        std::unordered_map<Key, std::vector<T>, std::conditional_t<std::is_integral_v<Key>, std::hash<Key>, KeyHash>>;
    template <class T>
    using Numbered = std::pair<int32_t, T>;  // (id, record)
    using NamePair = std::pair<QString, QString>;

    // The record, its texts shared, appended (with its id) to `list`.
    template <class T>
    void Keep(std::vector<Numbered<T>>& list, int32_t id, T record) {
        texts_.Share(record);
        list.emplace_back(id, std::move(record));
    }
    template <class T>
    void Keep(std::vector<T>& list, T record) {
        texts_.Share(record);
        list.push_back(std::move(record));
    }

    TableInfo BuildTable(int32_t tableId, TableInfo table);
    ViewInfo BuildView(int32_t objectId, RoutineInfo module);
    RoutineInfo BuildRoutine(int32_t objectId, RoutineInfo module);
    List<ColumnInfo> ModuleColumns(int32_t objectId);
    SharedOptional<QString> Description(PropertyClass propertyClass, int32_t majorId, int32_t minorId) const;
    List<ExtendedProperty> PropertiesOf(PropertyClass propertyClass, int32_t majorId, int32_t minorId) const;

    TextPool texts_;
    List<ExtendedProperty> noProperties_;
    std::optional<QString> databaseName_;
    DatabaseProperties database_;
    std::vector<DatabaseFile> files_;
    std::vector<Numbered<SchemaInfo>> schemas_;
    std::vector<Numbered<TableInfo>> tables_;
    ListMap<int32_t, Numbered<ColumnInfo>> columns_;  // by table id
    ListMap<int32_t, Numbered<IndexInfo>> indexes_;   // by table id
    ListMap<IndexKey, IndexColumn> indexColumns_;
    ListMap<int32_t, Numbered<ForeignKeyInfo>> foreignKeys_;          // by table id: (key id, key)
    ListMap<int32_t, NamePair> foreignKeyColumns_;                    // by key id: (column, referenced column)
    ListMap<int32_t, CheckConstraintInfo> checks_;                    // by table id
    ListMap<int32_t, Numbered<EdgeConstraintInfo>> edgeConstraints_;  // by table id: (constraint id, constraint)
    ListMap<int32_t, EdgeConnection> edgeConnections_;                // by constraint id
    std::vector<Numbered<RoutineInfo>> modules_;
    ListMap<int32_t, Numbered<ColumnInfo>> moduleColumns_;  // views, table-valued functions, table types
    ListMap<int32_t, Numbered<ParameterInfo>> parameters_;
    std::vector<Numbered<TriggerInfo>> triggers_;
    std::vector<Numbered<UserTypeInfo>> userTypes_;
    std::unordered_map<int32_t, int32_t> typeTables_;  // table type id -> its table object's id
    std::vector<Numbered<SequenceInfo>> sequences_;
    std::vector<Numbered<SynonymInfo>> synonyms_;
    std::vector<Numbered<PrincipalInfo>> principals_;
    std::vector<NamePair> roleMembers_;  // (role, member)
    std::vector<PermissionInfo> permissions_;
    std::vector<DependencyInfo> dependencies_;  // unfiltered
    std::unordered_map<Address, SharedOptional<QString>, KeyHash> descriptions_;
    ListMap<Address, ExtendedProperty> extendedProperties_;
    std::unordered_map<int32_t, TableSpace> spaces_;
};

// Reads the current row of one result set of the catalog batch into the
// catalog (SchemaReaderRows.cpp).
using CatalogRowReader = void (*)(const CatalogRow& row, SchemaReader::Catalog& catalog);
CatalogRowReader RowReaderOf(CatalogSet set);

}  // namespace Vantrel::Sql::Schema
