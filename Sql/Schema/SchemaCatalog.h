#pragma once
// The schema reader's own parts: the row records in which one read holds the
// catalog rows that need assembly, and the Catalog that groups them under
// their parents' ids as they arrive and builds the DatabaseSchema after the
// last result set. Rows that need no assembly (files, index columns, check
// constraints, edge connections, permissions, dependencies, space) arrive as
// final schema records. One catalog belongs to one read on one thread.

#include "Sql/Schema/DatabaseSchema.h"
#include "Sql/Schema/SchemaReader.h"

#include "Platform/Types/DateTime.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vantrel::Sql::Schema {

// ---- Row records (texts never absent; optional members may be)

struct SchemaReader::DatabaseRow {
    QString Name;
    QString Collation;
    uint8_t CompatibilityLevel = 0;
    QString RecoveryModel;
    Platform::DateTime Created;
    std::optional<QString> Edition;
    std::optional<QString> ServiceObjective;
    List<DatabaseOption> Options;

    bool operator==(const DatabaseRow&) const = default;
    QString ToString() const;
};

struct SchemaReader::SchemaRow {
    int32_t Id = 0;
    QString Name;
    QString Owner;

    bool operator==(const SchemaRow&) const = default;
    QString ToString() const;
};

struct SchemaReader::TableRow {
    QString Schema;
    QString Name;
    TableKind Kind = TableKind::Table;
    Platform::DateTime Created;
    Platform::DateTime Modified;
    std::optional<QString> FileGroup;
    bool IsMemoryOptimized = false;
    QString TemporalType;
    std::optional<QString> HistoryTable;
    std::optional<ExternalTableInfo> External;

    bool operator==(const TableRow&) const = default;
    QString ToString() const;
};

struct SchemaReader::ColumnRow {
    QString Name;
    QString Type;
    bool Nullable = false;
    bool IsIdentity = false;
    std::optional<QString> IdentitySeed;
    std::optional<QString> IdentityIncrement;
    std::optional<QString> Computed;
    bool IsPersisted = false;
    std::optional<QString> DefaultName;
    std::optional<QString> Default;
    std::optional<QString> Collation;
    bool IsRowGuid = false;
    bool IsSparse = false;
    std::optional<QString> MaskingFunction;
    std::optional<QString> EncryptionType;
    std::optional<QString> EncryptionAlgorithm;
    std::optional<QString> EncryptionKey;
    std::optional<QString> BaseType;
    std::optional<QString> GeneratedAlways;

    bool operator==(const ColumnRow&) const = default;
    QString ToString() const;
};

struct SchemaReader::IndexRow {
    QString Name;
    QString Type;
    bool IsUnique = false;
    bool IsPrimaryKey = false;
    bool IsUniqueConstraint = false;
    bool IsDisabled = false;
    std::optional<QString> Filter;

    bool operator==(const IndexRow&) const = default;
    QString ToString() const;
};

struct SchemaReader::ForeignKeyRow {
    QString Name;
    QString ReferencedSchema;
    QString ReferencedTable;
    QString OnDelete;
    QString OnUpdate;
    bool IsDisabled = false;
    bool IsNotTrusted = false;

    bool operator==(const ForeignKeyRow&) const = default;
    QString ToString() const;
};

struct SchemaReader::EdgeConstraintRow {
    QString Name;
    QString OnDelete;
    bool IsDisabled = false;

    bool operator==(const EdgeConstraintRow&) const = default;
    QString ToString() const;
};

struct SchemaReader::ModuleRow {
    QString Schema;
    QString Name;
    QString Kind;  // VIEW, SQL_STORED_PROCEDURE, SQL_SCALAR_FUNCTION...
    Platform::DateTime Created;
    Platform::DateTime Modified;
    std::optional<QString> Definition;
    bool IsSchemaBound = false;
    bool UsesAnsiNulls = false;
    bool UsesQuotedIdentifier = false;
    std::optional<QString> ExecuteAs;

    bool operator==(const ModuleRow&) const = default;
    QString ToString() const;
};

struct SchemaReader::ParameterRow {
    QString Name;
    QString Type;
    bool IsOutput = false;
    bool IsReadOnly = false;

    bool operator==(const ParameterRow&) const = default;
    QString ToString() const;
};

struct SchemaReader::TriggerRow {
    std::optional<QString> Schema;
    QString Name;
    std::optional<QString> Parent;
    bool IsInsteadOf = false;
    bool IsDisabled = false;
    Platform::DateTime Created;
    Platform::DateTime Modified;
    std::optional<QString> Definition;
    std::optional<QString> Events;  // the event type texts joined by ","

    bool operator==(const TriggerRow&) const = default;
    QString ToString() const;
};

struct SchemaReader::UserTypeRow {
    QString Schema;
    QString Name;
    bool IsTableType = false;
    std::optional<QString> BaseType;  // absent for table types and assembly (CLR) types
    bool Nullable = false;
    std::optional<int32_t> TableObjectId;

    bool operator==(const UserTypeRow&) const = default;
    QString ToString() const;
};

struct SchemaReader::SequenceRow {
    QString Schema;
    QString Name;
    QString Type;
    QString Start;
    QString Increment;
    QString Minimum;
    QString Maximum;
    bool IsCycling = false;
    std::optional<QString> Cache;

    bool operator==(const SequenceRow&) const = default;
    QString ToString() const;
};

struct SchemaReader::SynonymRow {
    QString Schema;
    QString Name;
    QString Target;

    bool operator==(const SynonymRow&) const = default;
    QString ToString() const;
};

struct SchemaReader::PrincipalRow {
    QString Name;
    QString Type;
    std::optional<QString> DefaultSchema;
    std::optional<QString> AuthenticationType;
    Platform::DateTime Created;
    std::optional<QString> Login;

    bool operator==(const PrincipalRow&) const = default;
    QString ToString() const;
};

// ---- The catalog

class SchemaReader::Catalog {
public:
    // Where the server keeps an extended property: class (0 database, 1
    // object or column, 2 parameter, 3 schema, 4 principal, 6 type), major id
    // and minor id.
    struct Address {
        uint8_t Class = 0;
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
    using Numbered = std::pair<int32_t, T>;  // (id, row)
    using NamePair = std::pair<QString, QString>;

    std::optional<DatabaseRow> Database;
    std::vector<DatabaseFile> Files;
    std::vector<SchemaRow> Schemas;
    std::unordered_map<int32_t, TableRow> Tables;
    std::vector<int32_t> TableIds;
    ListMap<int32_t, Numbered<ColumnRow>> Columns;
    ListMap<int32_t, Numbered<IndexRow>> Indexes;
    ListMap<IndexKey, IndexColumn> IndexColumns;
    ListMap<int32_t, Numbered<ForeignKeyRow>> ForeignKeys;  // by table id: (key id, row)
    ListMap<int32_t, NamePair> ForeignKeyColumns;           // by key id: (column, referenced column)
    ListMap<int32_t, CheckConstraintInfo> Checks;
    ListMap<int32_t, Numbered<EdgeConstraintRow>> EdgeConstraints;  // by table id: (constraint id, row)
    ListMap<int32_t, EdgeConnection> EdgeConnections;               // by constraint id
    std::unordered_map<int32_t, ModuleRow> Modules;
    std::vector<int32_t> ModuleIds;
    ListMap<int32_t, Numbered<ColumnRow>> ModuleColumnRows;  // views, table-valued functions, table types
    ListMap<int32_t, Numbered<ParameterRow>> Parameters;
    std::vector<Numbered<TriggerRow>> Triggers;
    std::vector<Numbered<UserTypeRow>> UserTypes;
    std::vector<Numbered<SequenceRow>> Sequences;
    std::vector<Numbered<SynonymRow>> Synonyms;
    std::vector<Numbered<PrincipalRow>> Principals;
    std::vector<NamePair> RoleMembers;  // (role, member)
    std::vector<PermissionInfo> Permissions;
    std::vector<DependencyInfo> Dependencies;  // unfiltered
    std::unordered_map<Address, QString, KeyHash> Descriptions;
    ListMap<Address, ExtendedProperty> ExtendedProperties;
    std::unordered_map<int32_t, TableSpace> Spaces;

    // The list stored under `key`, made empty first when there is none.
    template <class Map>
    static auto& Rows(Map& map, const typename Map::key_type& key) {
        return map[key];
    }

    void AddColumn(int32_t tableId, int32_t columnId, ColumnRow row);
    void AddIndex(int32_t tableId, int32_t indexId, IndexRow row);
    void AddIndexColumn(int32_t tableId, int32_t indexId, IndexColumn column);
    void AddForeignKey(int32_t foreignKeyId, int32_t tableId, ForeignKeyRow row);
    void AddForeignKeyColumn(int32_t foreignKeyId, QString column, QString referencedColumn);
    // One row per clause: the constraint is kept once, every connection.
    void AddEdgeConnection(int32_t tableId, int32_t constraintId, EdgeConstraintRow row, EdgeConnection connection);
    void AddModuleColumn(int32_t objectId, int32_t columnId, ColumnRow row);
    void AddParameter(int32_t objectId, int32_t parameterId, ParameterRow row);
    // "MS_Description" becomes the owner's description, the tools-support
    // property is dropped, any other is kept as an ExtendedProperty.
    void AddExtendedProperty(uint8_t propertyClass, int32_t majorId, int32_t minorId, QString name, QString value);

    std::optional<QString> Description(uint8_t propertyClass, int32_t majorId, int32_t minorId) const;

    // The schema, with `server` as its Server and no ServerInfo.
    // InvalidOperationException "The catalog query did not return the
    // database." without a database row. Called once, after the last row.
    DatabaseSchema Build(const QString& server) const;

private:
    TableInfo BuildTable(int32_t tableId, const TableRow& row) const;
    ViewInfo BuildView(int32_t objectId, const ModuleRow& row) const;
    RoutineInfo BuildRoutine(int32_t objectId, const ModuleRow& row) const;
    List<ColumnInfo> ModuleColumns(int32_t objectId) const;
    List<ExtendedProperty> PropertiesOf(uint8_t propertyClass, int32_t majorId, int32_t minorId) const;
};

}  // namespace Vantrel::Sql::Schema
