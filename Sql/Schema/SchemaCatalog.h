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

    static constexpr auto MemberList() {
        using R = DatabaseRow;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Collation", &R::Collation),
            Platform::Member(u"CompatibilityLevel", &R::CompatibilityLevel),
            Platform::Member(u"RecoveryModel", &R::RecoveryModel),
            Platform::Member(u"Created", &R::Created),
            Platform::Member(u"Edition", &R::Edition),
            Platform::Member(u"ServiceObjective", &R::ServiceObjective),
            Platform::Member(u"Options", &R::Options),
        };
        return Platform::ListMembers(u"DatabaseRow", members);
    }
    VANTREL_RECORD(DatabaseRow)
};

struct SchemaReader::SchemaRow {
    int32_t Id = 0;
    QString Name;
    QString Owner;

    static constexpr auto MemberList() {
        using R = SchemaRow;
        const std::tuple members{
            Platform::Member(u"Id", &R::Id),
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Owner", &R::Owner),
        };
        return Platform::ListMembers(u"SchemaRow", members);
    }
    VANTREL_RECORD(SchemaRow)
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

    static constexpr auto MemberList() {
        using R = TableRow;
        const std::tuple members{
            Platform::Member(u"Schema", &R::Schema),
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Kind", &R::Kind),
            Platform::Member(u"Created", &R::Created),
            Platform::Member(u"Modified", &R::Modified),
            Platform::Member(u"FileGroup", &R::FileGroup),
            Platform::Member(u"IsMemoryOptimized", &R::IsMemoryOptimized),
            Platform::Member(u"TemporalType", &R::TemporalType),
            Platform::Member(u"HistoryTable", &R::HistoryTable),
            Platform::Member(u"External", &R::External),
        };
        return Platform::ListMembers(u"TableRow", members);
    }
    VANTREL_RECORD(TableRow)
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
    std::optional<QString> BaseType;  // an alias type's base type; the assembly gives any other column its type
    std::optional<QString> GeneratedAlways;

    static constexpr auto MemberList() {
        using R = ColumnRow;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Type", &R::Type),
            Platform::Member(u"Nullable", &R::Nullable),
            Platform::Member(u"IsIdentity", &R::IsIdentity),
            Platform::Member(u"IdentitySeed", &R::IdentitySeed),
            Platform::Member(u"IdentityIncrement", &R::IdentityIncrement),
            Platform::Member(u"Computed", &R::Computed),
            Platform::Member(u"IsPersisted", &R::IsPersisted),
            Platform::Member(u"DefaultName", &R::DefaultName),
            Platform::Member(u"Default", &R::Default),
            Platform::Member(u"Collation", &R::Collation),
            Platform::Member(u"IsRowGuid", &R::IsRowGuid),
            Platform::Member(u"IsSparse", &R::IsSparse),
            Platform::Member(u"MaskingFunction", &R::MaskingFunction),
            Platform::Member(u"EncryptionType", &R::EncryptionType),
            Platform::Member(u"EncryptionAlgorithm", &R::EncryptionAlgorithm),
            Platform::Member(u"EncryptionKey", &R::EncryptionKey),
            Platform::Member(u"BaseType", &R::BaseType),
            Platform::Member(u"GeneratedAlways", &R::GeneratedAlways),
        };
        return Platform::ListMembers(u"ColumnRow", members);
    }
    VANTREL_RECORD(ColumnRow)
};

struct SchemaReader::IndexRow {
    QString Name;
    QString Type;
    bool IsUnique = false;
    bool IsPrimaryKey = false;
    bool IsUniqueConstraint = false;
    bool IsDisabled = false;
    std::optional<QString> Filter;

    static constexpr auto MemberList() {
        using R = IndexRow;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Type", &R::Type),
            Platform::Member(u"IsUnique", &R::IsUnique),
            Platform::Member(u"IsPrimaryKey", &R::IsPrimaryKey),
            Platform::Member(u"IsUniqueConstraint", &R::IsUniqueConstraint),
            Platform::Member(u"IsDisabled", &R::IsDisabled),
            Platform::Member(u"Filter", &R::Filter),
        };
        return Platform::ListMembers(u"IndexRow", members);
    }
    VANTREL_RECORD(IndexRow)
};

struct SchemaReader::ForeignKeyRow {
    QString Name;
    QString ReferencedSchema;
    QString ReferencedTable;
    QString OnDelete;
    QString OnUpdate;
    bool IsDisabled = false;
    bool IsNotTrusted = false;

    static constexpr auto MemberList() {
        using R = ForeignKeyRow;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"ReferencedSchema", &R::ReferencedSchema),
            Platform::Member(u"ReferencedTable", &R::ReferencedTable),
            Platform::Member(u"OnDelete", &R::OnDelete),
            Platform::Member(u"OnUpdate", &R::OnUpdate),
            Platform::Member(u"IsDisabled", &R::IsDisabled),
            Platform::Member(u"IsNotTrusted", &R::IsNotTrusted),
        };
        return Platform::ListMembers(u"ForeignKeyRow", members);
    }
    VANTREL_RECORD(ForeignKeyRow)
};

struct SchemaReader::EdgeConstraintRow {
    QString Name;
    QString OnDelete;
    bool IsDisabled = false;

    static constexpr auto MemberList() {
        using R = EdgeConstraintRow;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"OnDelete", &R::OnDelete),
            Platform::Member(u"IsDisabled", &R::IsDisabled),
        };
        return Platform::ListMembers(u"EdgeConstraintRow", members);
    }
    VANTREL_RECORD(EdgeConstraintRow)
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

    static constexpr auto MemberList() {
        using R = ModuleRow;
        const std::tuple members{
            Platform::Member(u"Schema", &R::Schema),
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Kind", &R::Kind),
            Platform::Member(u"Created", &R::Created),
            Platform::Member(u"Modified", &R::Modified),
            Platform::Member(u"Definition", &R::Definition),
            Platform::Member(u"IsSchemaBound", &R::IsSchemaBound),
            Platform::Member(u"UsesAnsiNulls", &R::UsesAnsiNulls),
            Platform::Member(u"UsesQuotedIdentifier", &R::UsesQuotedIdentifier),
            Platform::Member(u"ExecuteAs", &R::ExecuteAs),
        };
        return Platform::ListMembers(u"ModuleRow", members);
    }
    VANTREL_RECORD(ModuleRow)
};

struct SchemaReader::ParameterRow {
    QString Name;
    QString Type;
    bool IsOutput = false;
    bool IsReadOnly = false;

    static constexpr auto MemberList() {
        using R = ParameterRow;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Type", &R::Type),
            Platform::Member(u"IsOutput", &R::IsOutput),
            Platform::Member(u"IsReadOnly", &R::IsReadOnly),
        };
        return Platform::ListMembers(u"ParameterRow", members);
    }
    VANTREL_RECORD(ParameterRow)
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

    static constexpr auto MemberList() {
        using R = TriggerRow;
        const std::tuple members{
            Platform::Member(u"Schema", &R::Schema),         Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Parent", &R::Parent),         Platform::Member(u"IsInsteadOf", &R::IsInsteadOf),
            Platform::Member(u"IsDisabled", &R::IsDisabled), Platform::Member(u"Created", &R::Created),
            Platform::Member(u"Modified", &R::Modified),     Platform::Member(u"Definition", &R::Definition),
            Platform::Member(u"Events", &R::Events),
        };
        return Platform::ListMembers(u"TriggerRow", members);
    }
    VANTREL_RECORD(TriggerRow)
};

struct SchemaReader::UserTypeRow {
    QString Schema;
    QString Name;
    bool IsTableType = false;
    std::optional<QString> BaseType;  // absent for table types and assembly (CLR) types
    bool Nullable = false;
    std::optional<int32_t> TableObjectId;

    static constexpr auto MemberList() {
        using R = UserTypeRow;
        const std::tuple members{
            Platform::Member(u"Schema", &R::Schema),           Platform::Member(u"Name", &R::Name),
            Platform::Member(u"IsTableType", &R::IsTableType), Platform::Member(u"BaseType", &R::BaseType),
            Platform::Member(u"Nullable", &R::Nullable),       Platform::Member(u"TableObjectId", &R::TableObjectId),
        };
        return Platform::ListMembers(u"UserTypeRow", members);
    }
    VANTREL_RECORD(UserTypeRow)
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

    static constexpr auto MemberList() {
        using R = SequenceRow;
        const std::tuple members{
            Platform::Member(u"Schema", &R::Schema),       Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Type", &R::Type),           Platform::Member(u"Start", &R::Start),
            Platform::Member(u"Increment", &R::Increment), Platform::Member(u"Minimum", &R::Minimum),
            Platform::Member(u"Maximum", &R::Maximum),     Platform::Member(u"IsCycling", &R::IsCycling),
            Platform::Member(u"Cache", &R::Cache),
        };
        return Platform::ListMembers(u"SequenceRow", members);
    }
    VANTREL_RECORD(SequenceRow)
};

struct SchemaReader::SynonymRow {
    QString Schema;
    QString Name;
    QString Target;

    static constexpr auto MemberList() {
        using R = SynonymRow;
        const std::tuple members{
            Platform::Member(u"Schema", &R::Schema),
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Target", &R::Target),
        };
        return Platform::ListMembers(u"SynonymRow", members);
    }
    VANTREL_RECORD(SynonymRow)
};

struct SchemaReader::PrincipalRow {
    QString Name;
    QString Type;
    std::optional<QString> DefaultSchema;
    std::optional<QString> AuthenticationType;
    Platform::DateTime Created;
    std::optional<QString> Login;

    static constexpr auto MemberList() {
        using R = PrincipalRow;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Type", &R::Type),
            Platform::Member(u"DefaultSchema", &R::DefaultSchema),
            Platform::Member(u"AuthenticationType", &R::AuthenticationType),
            Platform::Member(u"Created", &R::Created),
            Platform::Member(u"Login", &R::Login),
        };
        return Platform::ListMembers(u"PrincipalRow", members);
    }
    VANTREL_RECORD(PrincipalRow)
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
