// The row readers of the catalog batch: each reads the current row of its
// result set by column name into a record of the model and hands it, with
// the ids that place it, to the catalog. A column named here is one the
// batch's SQL names (CatalogBatch.sql): adding one is a change there and a
// line here.
//
// Texts are read with Text, which fails on NULL, and optional members with
// OptionalText, with one exception: what the server gives back as NULL when
// the login may not see it: names from the metadata functions (SCHEMA_NAME,
// OBJECT_NAME, TYPE_NAME...) and joins for objects it has no rights on, and
// check constraints' definitions without VIEW DEFINITION. Those read as empty
// text (TextOrEmpty), so a login with limited rights still gets the rest of
// the schema.

#include "Sql/Schema/SchemaCatalog.h"
#include "Sql/Schema/SchemaTexts.h"
#include "Sql/Schema/SqlTypeNames.h"

#include <array>

namespace Vantrel::Sql::Schema {

using Catalog = SchemaReader::Catalog;

namespace {

// Definitions are kept without the white space around them.
std::optional<QString> Trimmed(std::optional<QString> text) {
    if (text)
        *text = text->trimmed();
    return text;
}

// The value of a column of any number or text kind as invariant text.
QString InvariantText(const Platform::RowValue& value) {
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                return v;
            else if constexpr (std::is_same_v<T, bool>)
                return v ? QStringLiteral("True") : QStringLiteral("False");
            else if constexpr (std::is_integral_v<T>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, Platform::Decimal>)
                return v.ToString();
            else
                return QString();
        },
        value);
}

// The value of a column of any integer or decimal kind as a 64-bit integer; 0 for NULL.
int64_t Int64Of(const Platform::RowValue& value) {
    return std::visit(
        [](const auto& v) -> int64_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return v ? 1 : 0;
            else if constexpr (std::is_integral_v<T>)
                return int64_t(v);
            else if constexpr (std::is_same_v<T, Platform::Decimal>)
                return v.ToInt64();
            else if constexpr (std::is_same_v<T, QString>)
                return v.trimmed().toLongLong();
            else
                return 0;
        },
        value);
}

// A row's max_length, precision and scale, which go into a type's text.
struct TypeSize {
    int16_t MaxLength = 0;
    uint8_t Precision = 0;
    uint8_t Scale = 0;
};

TypeSize SizeOf(const CatalogRow& r) { return {r.Int16(u"max_length"), r.Byte(u"precision"), r.Byte(u"scale")}; }

// The system type `name` of the given size.
QString SystemType(const QString& name, TypeSize size) {
    return SqlTypeNames::Format(name, QStringLiteral("sys"), false, size.MaxLength, size.Precision, size.Scale);
}

// The formatted type of a column or parameter row of the given size.
QString TypeOf(const CatalogRow& r, TypeSize size) {
    return SqlTypeNames::Format(r.Text(u"type_name"), r.TextOrEmpty(u"type_schema_name"), r.Flag(u"is_user_defined"),
                                size.MaxLength, size.Precision, size.Scale);
}

enum class OptionKind { Flag, Value };

struct OptionColumn {
    QStringView Label;
    QStringView Column;
    OptionKind Kind;
};

constexpr OptionKind F = OptionKind::Flag;
constexpr OptionKind V = OptionKind::Value;

constexpr std::array<OptionColumn, 27> Options = {{
    {u"Auto close", u"is_auto_close_on", F},
    {u"Auto shrink", u"is_auto_shrink_on", F},
    {u"Auto create statistics", u"is_auto_create_stats_on", F},
    {u"Auto update statistics", u"is_auto_update_stats_on", F},
    {u"Auto update statistics asynchronously", u"is_auto_update_stats_async_on", F},
    {u"Read committed snapshot", u"is_read_committed_snapshot_on", F},
    {u"Snapshot isolation", u"snapshot_isolation_state_desc", V},
    {u"Page verify", u"page_verify_option_desc", V},
    {u"ANSI NULLS enabled", u"is_ansi_nulls_on", F},
    {u"ANSI padding enabled", u"is_ansi_padding_on", F},
    {u"ANSI warnings enabled", u"is_ansi_warnings_on", F},
    {u"Arithmetic abort enabled", u"is_arithabort_on", F},
    {u"Quoted identifiers enabled", u"is_quoted_identifier_on", F},
    {u"Concatenate null yields null", u"is_concat_null_yields_null_on", F},
    {u"Numeric round-abort", u"is_numeric_roundabort_on", F},
    {u"Recursive triggers", u"is_recursive_triggers_on", F},
    {u"Forced parameterization", u"is_parameterization_forced", F},
    {u"Read only", u"is_read_only", F},
    {u"User access", u"user_access_desc", V},
    {u"Containment", u"containment_desc", V},
    {u"Delayed durability", u"delayed_durability_desc", V},
    {u"Query Store", u"is_query_store_on", F},
    {u"Encryption (TDE)", u"is_encrypted", F},
    {u"Target recovery time (seconds)", u"target_recovery_time_in_seconds", V},
    {u"Trustworthy", u"is_trustworthy_on", F},
    {u"Cross-database ownership chaining", u"is_db_chaining_on", F},
    {u"Service Broker", u"is_broker_enabled", F},
}};

// The labelled options of the database row, the NULL ones left out.
std::vector<DatabaseOption> ReadOptions(const CatalogRow& r) {
    std::vector<DatabaseOption> options;
    options.reserve(Options.size());
    for (const OptionColumn& option : Options) {
        if (r.IsNull(option.Column))
            continue;
        QString value = option.Kind == OptionKind::Flag
                            ? (r.Flag(option.Column) ? SchemaTexts::On : SchemaTexts::Off).toString()
                            : InvariantText(r.Value(option.Column));
        options.push_back(DatabaseOption{option.Label.toString(), std::move(value)});
    }
    return options;
}

// ---- One reader per result set, in the batch's order

void ReadDatabase(const CatalogRow& r, Catalog& c) {
    DatabaseProperties properties;
    properties.Collation = r.Text(u"collation_name");
    properties.CompatibilityLevel = r.Byte(u"compatibility_level");
    properties.RecoveryModel = r.Text(u"recovery_model_desc");
    properties.Created = r.DateTime(u"create_date");
    properties.Edition = r.OptionalText(u"edition");
    properties.ServiceObjective = r.OptionalText(u"service_objective");
    properties.Options = ReadOptions(r);
    c.SetDatabase(r.Text(u"database_name"), std::move(properties));
}

// Sizes in pages of 8 KB to megabytes.
void ReadFile(const CatalogRow& r, Catalog& c) {
    DatabaseFile file;
    file.Name = r.Text(u"name");
    file.Type = r.Text(u"type_desc");
    file.FileGroup = r.OptionalText(u"file_group_name");
    file.SizeMb = r.Int64(u"size_pages") / 128;
    file.MaxSizeMb = SchemaReader::ToMaxSize(r.Int64(u"max_size_pages"));
    const int64_t growth = r.Int64(u"growth");
    file.GrowthIsPercent = r.Flag(u"is_percent_growth");
    file.Growth = file.GrowthIsPercent ? growth : growth / 128;
    c.AddFile(std::move(file));
}

void ReadSchema(const CatalogRow& r, Catalog& c) {
    SchemaInfo schema;
    schema.Name = r.Text(u"name");
    schema.Owner = r.TextOrEmpty(u"owner_name");
    c.AddSchema(r.Int32(u"schema_id"), std::move(schema));
}

// The flags is_node, is_edge, is_external and is_filetable, in this order: the first one set decides.
TableKind KindOf(const CatalogRow& r) {
    const bool node = r.Flag(u"is_node");
    const bool edge = r.Flag(u"is_edge");
    const bool external = r.Flag(u"is_external");
    const bool fileTable = r.Flag(u"is_filetable");
    return node        ? TableKind::Node
           : edge      ? TableKind::Edge
           : external  ? TableKind::External
           : fileTable ? TableKind::FileTable
                       : TableKind::Table;
}

void ReadTable(const CatalogRow& r, Catalog& c) {
    TableInfo table;
    table.Schema = r.TextOrEmpty(u"schema_name");
    table.Name = r.Text(u"name");
    table.Kind = KindOf(r);
    table.Created = r.DateTime(u"create_date");
    table.Modified = r.DateTime(u"modify_date");
    table.FileGroup = r.OptionalText(u"file_group_name");
    table.IsMemoryOptimized = r.Flag(u"is_memory_optimized");
    table.TemporalType = r.Text(u"temporal_type_desc");
    table.HistoryTable = r.OptionalText(u"history_table_name");
    const std::optional<QString> dataSource = r.OptionalText(u"data_source_name");
    ExternalTableInfo external{dataSource.value_or(QString()), r.OptionalText(u"location"),
                               r.OptionalText(u"file_format_name"), r.OptionalText(u"remote_schema_name"),
                               r.OptionalText(u"remote_object_name")};
    if (dataSource)
        table.External = std::move(external);
    c.AddTable(r.Int32(u"object_id"), std::move(table));
}

void ReadColumn(const CatalogRow& r, Catalog& c) {
    const TypeSize size = SizeOf(r);
    ColumnInfo column;
    column.Name = r.Text(u"name");
    column.Type = TypeOf(r, size);
    column.Nullable = r.Flag(u"is_nullable");
    column.IsIdentity = r.Flag(u"is_identity");
    column.IdentitySeed = r.OptionalText(u"seed_value");
    column.IdentityIncrement = r.OptionalText(u"increment_value");
    column.Computed = r.OptionalText(u"computed_definition");
    column.IsPersisted = r.Flag(u"is_persisted");
    column.DefaultName = r.OptionalText(u"default_name");
    column.Default = r.OptionalText(u"default_definition");
    column.Collation = r.OptionalText(u"collation_name");
    column.IsRowGuid = r.Flag(u"is_rowguidcol");
    column.IsSparse = r.Flag(u"is_sparse");
    column.MaskingFunction = r.OptionalText(u"masking_function");
    const std::optional<QString> encryptionType = r.OptionalText(u"encryption_type_desc");
    const std::optional<QString> encryptionAlgorithm = r.OptionalText(u"encryption_algorithm_name");
    if (const std::optional<QString> key = r.OptionalText(u"encryption_key_name"))
        column.Encryption =
            ColumnEncryption{*key, encryptionType.value_or(QString()), encryptionAlgorithm.value_or(QString())};
    // An alias type's base type; the catalog gives any other column its type.
    if (const std::optional<QString> base = r.OptionalText(u"alias_base_type_name"))
        column.BaseType = SystemType(*base, size);
    column.GeneratedAlways = r.OptionalText(u"generated_always_type_desc");
    c.AddColumn(r.Int32(u"object_id"), r.Int32(u"column_id"), std::move(column));
}

void ReadIndex(const CatalogRow& r, Catalog& c) {
    IndexInfo index;
    index.Name = r.Text(u"name");
    index.Type = r.Text(u"type_desc");
    index.IsUnique = r.Flag(u"is_unique");
    index.IsPrimaryKey = r.Flag(u"is_primary_key");
    index.IsUniqueConstraint = r.Flag(u"is_unique_constraint");
    index.IsDisabled = r.Flag(u"is_disabled");
    index.Filter = r.OptionalText(u"filter_definition");
    c.AddIndex(r.Int32(u"object_id"), r.Int32(u"index_id"), std::move(index));
}

void ReadIndexColumn(const CatalogRow& r, Catalog& c) {
    c.AddIndexColumn(r.Int32(u"object_id"), r.Int32(u"index_id"),
                     IndexColumn{r.Text(u"column_name"), r.Flag(u"is_descending_key"), r.Flag(u"is_included_column")});
}

void ReadForeignKey(const CatalogRow& r, Catalog& c) {
    ForeignKeyInfo key;
    key.Name = r.Text(u"name");
    key.ReferencedSchema = r.TextOrEmpty(u"referenced_schema_name");
    key.ReferencedTable = r.TextOrEmpty(u"referenced_table_name");
    key.OnDelete = r.Text(u"delete_referential_action_desc");
    key.OnUpdate = r.Text(u"update_referential_action_desc");
    key.IsDisabled = r.Flag(u"is_disabled");
    key.IsNotTrusted = r.Flag(u"is_not_trusted");
    c.AddForeignKey(r.Int32(u"object_id"), r.Int32(u"parent_object_id"), std::move(key));
}

void ReadForeignKeyColumn(const CatalogRow& r, Catalog& c) {
    c.AddForeignKeyColumn(r.Int32(u"constraint_object_id"), r.Text(u"column_name"),
                          r.TextOrEmpty(u"referenced_column_name"));
}

void ReadCheckConstraint(const CatalogRow& r, Catalog& c) {
    c.AddCheckConstraint(r.Int32(u"parent_object_id"),
                         CheckConstraintInfo{r.Text(u"name"), r.OptionalText(u"column_name"),
                                             r.TextOrEmpty(u"definition"), r.Flag(u"is_disabled")});
}

// One row per clause.
void ReadEdgeConstraint(const CatalogRow& r, Catalog& c) {
    EdgeConstraintInfo constraint;
    constraint.Name = r.Text(u"name");
    constraint.OnDelete = r.Text(u"delete_referential_action_desc");
    constraint.IsDisabled = r.Flag(u"is_disabled");
    c.AddEdgeConnection(r.Int32(u"parent_object_id"), r.Int32(u"object_id"), std::move(constraint),
                        EdgeConnection{r.TextOrEmpty(u"from_schema_name"), r.TextOrEmpty(u"from_table_name"),
                                       r.TextOrEmpty(u"to_schema_name"), r.TextOrEmpty(u"to_table_name")});
}

void ReadModule(const CatalogRow& r, Catalog& c) {
    RoutineInfo module;
    module.Schema = r.TextOrEmpty(u"schema_name");
    module.Name = r.Text(u"name");
    module.Kind = r.Text(u"type_desc");
    module.Created = r.DateTime(u"create_date");
    module.Modified = r.DateTime(u"modify_date");
    module.Definition = Trimmed(r.OptionalText(u"definition"));
    module.IsSchemaBound = r.Flag(u"is_schema_bound");
    module.UsesAnsiNulls = r.Flag(u"uses_ansi_nulls");
    module.UsesQuotedIdentifier = r.Flag(u"uses_quoted_identifier");
    module.ExecuteAs = r.OptionalText(u"execute_as_name");
    c.AddModule(r.Int32(u"object_id"), std::move(module));
}

// The reduced column of a view, table-valued function or table type.
void ReadModuleColumn(const CatalogRow& r, Catalog& c) {
    ColumnInfo column;
    column.Name = r.Text(u"name");
    column.Type = TypeOf(r, SizeOf(r));
    column.Nullable = r.Flag(u"is_nullable");
    column.IsIdentity = r.Flag(u"is_identity");
    column.Collation = r.OptionalText(u"collation_name");
    c.AddModuleColumn(r.Int32(u"object_id"), r.Int32(u"column_id"), std::move(column));
}

void ReadParameter(const CatalogRow& r, Catalog& c) {
    ParameterInfo parameter;
    parameter.Name = r.Text(u"name");
    parameter.Type = TypeOf(r, SizeOf(r));
    parameter.IsOutput = r.Flag(u"is_output");
    parameter.IsReadOnly = r.Flag(u"is_readonly");
    c.AddParameter(r.Int32(u"object_id"), r.Int32(u"parameter_id"), std::move(parameter));
}

void ReadTrigger(const CatalogRow& r, Catalog& c) {
    TriggerInfo trigger;
    trigger.Schema = r.OptionalText(u"schema_name");
    trigger.Name = r.Text(u"name");
    trigger.Parent = r.OptionalText(u"parent_name");
    trigger.IsInsteadOf = r.Flag(u"is_instead_of_trigger");
    trigger.IsDisabled = r.Flag(u"is_disabled");
    trigger.Created = r.DateTime(u"create_date");
    trigger.Modified = r.DateTime(u"modify_date");
    trigger.Definition = Trimmed(r.OptionalText(u"definition"));
    // The event type texts joined by ",".
    std::vector<QString> events;
    if (const std::optional<QString> joined = r.OptionalText(u"event_types"))
        for (const QString& event : joined->split(u','))
            events.push_back(event);
    trigger.Events = List<QString>(std::move(events));
    c.AddTrigger(r.Int32(u"object_id"), std::move(trigger));
}

// A table type and an assembly (CLR) type have no base type.
void ReadUserType(const CatalogRow& r, Catalog& c) {
    UserTypeInfo type;
    type.Schema = r.TextOrEmpty(u"schema_name");
    type.Name = r.Text(u"name");
    type.IsTableType = r.Flag(u"is_table_type");
    const std::optional<QString> base = r.OptionalText(u"base_type_name");
    const TypeSize size = SizeOf(r);
    if (base && !type.IsTableType)
        type.BaseType = SystemType(*base, size);
    type.Nullable = r.Flag(u"is_nullable");
    c.AddUserType(r.Int32(u"user_type_id"), std::move(type), r.OptionalInt32(u"type_table_object_id"));
}

void ReadSequence(const CatalogRow& r, Catalog& c) {
    SequenceInfo sequence;
    sequence.Schema = r.TextOrEmpty(u"schema_name");
    sequence.Name = r.Text(u"name");
    sequence.Type = r.TextOrEmpty(u"type_name");
    sequence.Start = r.Text(u"start_value");
    sequence.Increment = r.Text(u"increment");
    sequence.Minimum = r.Text(u"minimum_value");
    sequence.Maximum = r.Text(u"maximum_value");
    sequence.IsCycling = r.Flag(u"is_cycling");
    const bool cached = r.Flag(u"is_cached");
    const std::optional<int32_t> size = r.OptionalInt32(u"cache_size");
    if (!cached)
        sequence.Cache = SchemaTexts::NoCache.toString();
    else if (size)
        sequence.Cache = QString::number(*size);
    c.AddSequence(r.Int32(u"object_id"), std::move(sequence));
}

void ReadSynonym(const CatalogRow& r, Catalog& c) {
    c.AddSynonym(r.Int32(u"object_id"),
                 SynonymInfo{r.TextOrEmpty(u"schema_name"), r.Text(u"name"), r.Text(u"base_object_name"), {}});
}

void ReadPrincipal(const CatalogRow& r, Catalog& c) {
    PrincipalInfo principal;
    principal.Name = r.Text(u"name");
    principal.Type = r.Text(u"type_desc");
    principal.DefaultSchema = r.OptionalText(u"default_schema_name");
    principal.AuthenticationType = r.OptionalText(u"authentication_type_desc");
    principal.Created = r.DateTime(u"create_date");
    principal.Login = r.OptionalText(u"login_name");
    c.AddPrincipal(r.Int32(u"principal_id"), std::move(principal));
}

void ReadRoleMember(const CatalogRow& r, Catalog& c) { c.AddRoleMember(r.Text(u"role_name"), r.Text(u"member_name")); }

void ReadPermission(const CatalogRow& r, Catalog& c) {
    c.AddPermission(PermissionInfo{r.Text(u"grantee_name"), r.Text(u"permission_name"), r.Text(u"state_desc"),
                                   r.Text(u"class_desc"), r.OptionalText(u"target_name"),
                                   r.OptionalText(u"column_name")});
}

void ReadDependency(const CatalogRow& r, Catalog& c) {
    c.AddDependency(DependencyInfo{r.TextOrEmpty(u"referencing_name"), r.OptionalText(u"referenced_server_name"),
                                   r.OptionalText(u"referenced_database_name"),
                                   r.OptionalText(u"referenced_schema_name"), r.Text(u"referenced_entity_name"),
                                   r.OptionalText(u"referenced_type_desc")});
}

void ReadExtendedProperty(const CatalogRow& r, Catalog& c) {
    c.AddExtendedProperty(static_cast<PropertyClass>(r.Byte(u"class")), r.Int32(u"major_id"), r.Int32(u"minor_id"),
                          r.Text(u"name"), r.TextOrEmpty(u"value_text"));
}

// Pages of 8 KB to kilobytes.
void ReadSpace(const CatalogRow& r, Catalog& c) {
    c.SetSpace(r.Int32(u"object_id"),
               TableSpace{Int64Of(r.Value(u"row_count")), Int64Of(r.Value(u"total_pages")) * 8,
                          Int64Of(r.Value(u"used_pages")) * 8, Int64Of(r.Value(u"data_pages")) * 8});
}

constexpr std::array<CatalogRowReader, CatalogSetCount> RowReaders = {
    ReadDatabase,     ReadFile,       ReadSchema,           ReadTable,           ReadColumn,           ReadIndex,
    ReadIndexColumn,  ReadForeignKey, ReadForeignKeyColumn, ReadCheckConstraint, ReadEdgeConstraint,   ReadModule,
    ReadModuleColumn, ReadParameter,  ReadTrigger,          ReadUserType,        ReadSequence,         ReadSynonym,
    ReadPrincipal,    ReadRoleMember, ReadPermission,       ReadDependency,      ReadExtendedProperty, ReadSpace,
};

}  // namespace

std::optional<int64_t> SchemaReader::ToMaxSize(int64_t pages) {
    if (pages < 0)
        return std::nullopt;
    return pages / 128;
}

CatalogRowReader RowReaderOf(CatalogSet set) { return RowReaders.at(static_cast<size_t>(set)); }

}  // namespace Vantrel::Sql::Schema
