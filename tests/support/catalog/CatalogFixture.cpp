#include "tests/support/catalog/CatalogFixture.h"

#include "Platform/Types/DateTime.h"
#include "Sql/Schema/CatalogCodes.h"
#include "Sql/Schema/SchemaReader.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace Vantrel::Testing::CatalogFixture {

using Platform::DateTime;
using Platform::DbNull;
using Platform::RowValue;
using Row = std::vector<RowValue>;

namespace {

// Column kinds as the catalog views give them; definitions are nvarchar(max).
enum class K { Int, Text, LongText, Flag, Date, SmallInt, TinyInt, BigInt };

// A column of a result set: its name and kind.
struct Named {
    const char16_t* Name;
    K Kind;
};

std::vector<Peer::Column> Columns(const std::vector<Named>& named) {
    std::vector<Peer::Column> columns;
    for (const auto& [name, kind] : named) {
        Peer::Column c;
        c.Name = QString::fromUtf16(name);
        switch (kind) {
        case K::Int: c.Type = Peer::SqlType::Int; break;
        case K::Text:
            c.Type = Peer::SqlType::NVarChar;
            c.Length = 4000;
            break;
        case K::LongText:
            c.Type = Peer::SqlType::NVarChar;
            c.Length = Peer::Column::Max;
            break;
        case K::Flag: c.Type = Peer::SqlType::Bit; break;
        case K::Date: c.Type = Peer::SqlType::DateTime; break;
        case K::SmallInt: c.Type = Peer::SqlType::SmallInt; break;
        case K::TinyInt: c.Type = Peer::SqlType::TinyInt; break;
        case K::BigInt: c.Type = Peer::SqlType::BigInt; break;
        }
        columns.push_back(c);
    }
    return columns;
}

constexpr K I = K::Int, S = K::Text, L = K::LongText, B = K::Flag, D = K::Date, I16 = K::SmallInt, I8 = K::TinyInt,
            I64 = K::BigInt;

// The columns of a row of a typed thing (a column or a parameter) by object
// and `id`: its name, its type's name and schema, and its size; then `rest`.
std::vector<Peer::Column> TypedColumns(const char16_t* id, std::initializer_list<Named> rest) {
    std::vector<Named> named{{u"object_id", I},
                             {id, I},
                             {u"name", S},
                             {u"type_name", S},
                             {u"type_schema_name", S},
                             {u"is_user_defined", B},
                             {u"max_length", I16},
                             {u"precision", I8},
                             {u"scale", I8}};
    named.insert(named.end(), rest);
    return Columns(named);
}

const RowValue Null = DbNull{};

RowValue T(const char* text) { return text ? RowValue(QString::fromUtf8(text)) : Null; }
RowValue Int16(int value) { return int16_t(value); }
RowValue Byte(int value) { return uint8_t(value); }
RowValue Big(int64_t value) { return value; }

const DateTime Created(2024, 1, 15, 9, 30, 0);
const DateTime Modified(2024, 3, 2, 17, 45, 12);

Peer::ResultSet Set(int resultSet, std::vector<Row> rows) {
    return Peer::ResultSet{CatalogColumns(resultSet), std::move(rows)};
}

// One row of result set 4; texts given as nullptr are NULL.
struct TableColumn {
    int Object = 0;
    int Id = 0;
    const char* Name = "";
    const char* Type = "int";
    const char* TypeSchema = "sys";
    bool UserDefined = false;
    int MaxLength = 4;
    int Precision = 10;
    int Scale = 0;
    bool Nullable = false;
    bool Identity = false;
    const char* Seed = nullptr;
    const char* Increment = nullptr;
    const char* Computed = nullptr;
    bool Persisted = false;
    const char* DefaultName = nullptr;
    const char* Default = nullptr;
    const char* Collation = nullptr;
    bool RowGuid = false;
    bool Sparse = false;
    const char* Mask = nullptr;
    const char* EncryptionType = nullptr;
    const char* EncryptionAlgorithm = nullptr;
    const char* EncryptionKey = nullptr;
    const char* AliasBase = nullptr;
    const char* GeneratedAlways = nullptr;
};

Row ColumnRow(const TableColumn& c) {
    return {c.Object,
            c.Id,
            T(c.Name),
            T(c.Type),
            T(c.TypeSchema),
            c.UserDefined,
            Int16(c.MaxLength),
            Byte(c.Precision),
            Byte(c.Scale),
            c.Nullable,
            c.Identity,
            T(c.Seed),
            T(c.Increment),
            T(c.Computed),
            c.Persisted,
            T(c.DefaultName),
            T(c.Default),
            T(c.Collation),
            c.RowGuid,
            c.Sparse,
            T(c.Mask),
            T(c.EncryptionType),
            T(c.EncryptionAlgorithm),
            T(c.EncryptionKey),
            T(c.AliasBase),
            T(c.GeneratedAlways)};
}

// One row of result set 12 or 13 (a module column or a parameter).
Row TypedRow(int object, int id, const char* name, const char* type, int maxLength, int precision, int scale,
             std::initializer_list<RowValue> rest, const char* typeSchema = "sys", bool userDefined = false) {
    Row row{object, id, T(name), T(type), T(typeSchema), userDefined, Int16(maxLength), Byte(precision), Byte(scale)};
    row.insert(row.end(), rest);
    return row;
}

const char* const Latin = "SQL_Latin1_General_CP1_CI_AS";

}  // namespace

std::vector<Peer::Column> ServerColumns(int resultSet) {
    switch (resultSet) {
    case 0:
        return Columns({{u"server_name", S},
                        {u"product_version", S},
                        {u"product_level", S},
                        {u"product_update_level", S},
                        {u"edition", S},
                        {u"engine_edition", I},
                        {u"collation_name", S}});
    case 1: return Columns({{u"name", S}, {u"value_in_use", S}});
    default: throw std::out_of_range("The server batch has two result sets.");
    }
}

std::vector<Peer::Column> CatalogColumns(int resultSet) {
    switch (resultSet) {
    case 0:
        return Columns({{u"database_name", S},
                        {u"collation_name", S},
                        {u"compatibility_level", I8},
                        {u"recovery_model_desc", S},
                        {u"create_date", D},
                        {u"edition", S},
                        {u"service_objective", S},
                        {u"is_auto_close_on", B},
                        {u"is_auto_shrink_on", B},
                        {u"is_auto_create_stats_on", B},
                        {u"is_auto_update_stats_on", B},
                        {u"is_auto_update_stats_async_on", B},
                        {u"is_read_committed_snapshot_on", B},
                        {u"snapshot_isolation_state_desc", S},
                        {u"page_verify_option_desc", S},
                        {u"is_ansi_nulls_on", B},
                        {u"is_ansi_padding_on", B},
                        {u"is_ansi_warnings_on", B},
                        {u"is_arithabort_on", B},
                        {u"is_quoted_identifier_on", B},
                        {u"is_concat_null_yields_null_on", B},
                        {u"is_numeric_roundabort_on", B},
                        {u"is_recursive_triggers_on", B},
                        {u"is_parameterization_forced", B},
                        {u"is_read_only", B},
                        {u"user_access_desc", S},
                        {u"containment_desc", S},
                        {u"delayed_durability_desc", S},
                        {u"is_query_store_on", B},
                        {u"is_encrypted", B},
                        {u"target_recovery_time_in_seconds", I},
                        {u"is_trustworthy_on", B},
                        {u"is_db_chaining_on", B},
                        {u"is_broker_enabled", B}});
    case 1:
        return Columns({{u"name", S},
                        {u"type_desc", S},
                        {u"file_group_name", S},
                        {u"size_pages", I64},
                        {u"max_size_pages", I64},
                        {u"growth", I64},
                        {u"is_percent_growth", B}});
    case 2: return Columns({{u"schema_id", I}, {u"name", S}, {u"owner_name", S}});
    case 3:
        return Columns({{u"object_id", I},
                        {u"schema_name", S},
                        {u"name", S},
                        {u"create_date", D},
                        {u"modify_date", D},
                        {u"file_group_name", S},
                        {u"is_memory_optimized", B},
                        {u"temporal_type_desc", S},
                        {u"history_table_name", S},
                        {u"is_node", B},
                        {u"is_edge", B},
                        {u"is_external", B},
                        {u"is_filetable", B},
                        {u"data_source_name", S},
                        {u"location", S},
                        {u"file_format_name", S},
                        {u"remote_schema_name", S},
                        {u"remote_object_name", S}});
    case 4:
        return TypedColumns(u"column_id", {{u"is_nullable", B},
                                           {u"is_identity", B},
                                           {u"seed_value", S},
                                           {u"increment_value", S},
                                           {u"computed_definition", L},
                                           {u"is_persisted", B},
                                           {u"default_name", S},
                                           {u"default_definition", L},
                                           {u"collation_name", S},
                                           {u"is_rowguidcol", B},
                                           {u"is_sparse", B},
                                           {u"masking_function", S},
                                           {u"encryption_type_desc", S},
                                           {u"encryption_algorithm_name", S},
                                           {u"encryption_key_name", S},
                                           {u"alias_base_type_name", S},
                                           {u"generated_always_type_desc", S}});
    case 5:
        return Columns({{u"object_id", I},
                        {u"index_id", I},
                        {u"name", S},
                        {u"type_desc", S},
                        {u"is_unique", B},
                        {u"is_primary_key", B},
                        {u"is_unique_constraint", B},
                        {u"is_disabled", B},
                        {u"filter_definition", L}});
    case 6:
        return Columns({{u"object_id", I},
                        {u"index_id", I},
                        {u"column_name", S},
                        {u"is_descending_key", B},
                        {u"is_included_column", B}});
    case 7:
        return Columns({{u"object_id", I},
                        {u"parent_object_id", I},
                        {u"name", S},
                        {u"referenced_schema_name", S},
                        {u"referenced_table_name", S},
                        {u"delete_referential_action_desc", S},
                        {u"update_referential_action_desc", S},
                        {u"is_disabled", B},
                        {u"is_not_trusted", B}});
    case 8: return Columns({{u"constraint_object_id", I}, {u"column_name", S}, {u"referenced_column_name", S}});
    case 9:
        return Columns(
            {{u"parent_object_id", I}, {u"name", S}, {u"column_name", S}, {u"definition", L}, {u"is_disabled", B}});
    case 10:
        return Columns({{u"parent_object_id", I},
                        {u"object_id", I},
                        {u"name", S},
                        {u"delete_referential_action_desc", S},
                        {u"is_disabled", B},
                        {u"from_schema_name", S},
                        {u"from_table_name", S},
                        {u"to_schema_name", S},
                        {u"to_table_name", S}});
    case 11:
        return Columns({{u"object_id", I},
                        {u"schema_name", S},
                        {u"name", S},
                        {u"type_desc", S},
                        {u"create_date", D},
                        {u"modify_date", D},
                        {u"definition", L},
                        {u"is_schema_bound", B},
                        {u"uses_ansi_nulls", B},
                        {u"uses_quoted_identifier", B},
                        {u"execute_as_name", S}});
    case 12: return TypedColumns(u"column_id", {{u"is_nullable", B}, {u"is_identity", B}, {u"collation_name", S}});
    case 13: return TypedColumns(u"parameter_id", {{u"is_output", B}, {u"is_readonly", B}});
    case 14:
        return Columns({{u"object_id", I},
                        {u"schema_name", S},
                        {u"name", S},
                        {u"parent_name", S},
                        {u"is_instead_of_trigger", B},
                        {u"is_disabled", B},
                        {u"create_date", D},
                        {u"modify_date", D},
                        {u"definition", L},
                        {u"event_types", L}});
    case 15:
        return Columns({{u"user_type_id", I},
                        {u"schema_name", S},
                        {u"name", S},
                        {u"is_table_type", B},
                        {u"base_type_name", S},
                        {u"max_length", I16},
                        {u"precision", I8},
                        {u"scale", I8},
                        {u"is_nullable", B},
                        {u"type_table_object_id", I}});
    case 16:
        return Columns({{u"object_id", I},
                        {u"schema_name", S},
                        {u"name", S},
                        {u"type_name", S},
                        {u"start_value", S},
                        {u"increment", S},
                        {u"minimum_value", S},
                        {u"maximum_value", S},
                        {u"is_cycling", B},
                        {u"is_cached", B},
                        {u"cache_size", I}});
    case 17: return Columns({{u"object_id", I}, {u"schema_name", S}, {u"name", S}, {u"base_object_name", S}});
    case 18:
        return Columns({{u"principal_id", I},
                        {u"name", S},
                        {u"type_desc", S},
                        {u"default_schema_name", S},
                        {u"authentication_type_desc", S},
                        {u"create_date", D},
                        {u"login_name", S}});
    case 19: return Columns({{u"role_name", S}, {u"member_name", S}});
    case 20:
        return Columns({{u"grantee_name", S},
                        {u"permission_name", S},
                        {u"state_desc", S},
                        {u"class_desc", S},
                        {u"target_name", S},
                        {u"column_name", S}});
    case 21:
        return Columns({{u"referencing_name", S},
                        {u"referenced_server_name", S},
                        {u"referenced_database_name", S},
                        {u"referenced_schema_name", S},
                        {u"referenced_entity_name", S},
                        {u"referenced_type_desc", S}});
    case 22: return Columns({{u"class", I8}, {u"major_id", I}, {u"minor_id", I}, {u"name", S}, {u"value_text", S}});
    case 23:
        return Columns({{u"object_id", I},
                        {u"row_count", I64},
                        {u"total_pages", I64},
                        {u"used_pages", I64},
                        {u"data_pages", I64}});
    default: throw std::out_of_range("The catalog batch has 24 result sets.");
    }
}

std::vector<Peer::ResultSet> SalesServer() {
    Peer::ResultSet properties{
        ServerColumns(0),
        {{T("SQLPROD01"), T("16.0.4135.4"), T("RTM"), T("CU12"), T("Developer Edition (64-bit)"), 3, T(Latin)}}};
    Peer::ResultSet settings{ServerColumns(1),
                             {{T("backup compression default"), T("1")},
                              {T("clr enabled"), T("1")},
                              {T("max degree of parallelism"), T("4")},
                              {T("max server memory (MB)"), T("2147483647")},
                              {T("xp_cmdshell"), Null}}};
    return {properties, settings};
}

std::vector<Peer::ResultSet> SalesCatalog() {
    std::vector<Peer::ResultSet> sets;

    // 0 the database; Query Store reported as NULL
    sets.push_back(Set(
        0,
        {{T("Sales"), T(Latin), Byte(160), T("FULL"),       Created,   T("Developer"), Null, false, false, true,  true,
          false,      true,     T("OFF"),  T("CHECKSUM"),   true,      true,           true, true,  true,  true,  false,
          false,      false,    false,     T("MULTI_USER"), T("NONE"), T("DISABLED"),  Null, false, 60,    false, false,
          true}}));

    // 1 files
    sets.push_back(Set(1, {{T("Sales"), T("ROWS"), T("PRIMARY"), Big(1024), Big(268435456), Big(8192), false},
                           {T("Sales_log"), T("LOG"), Null, Big(1024), Big(-1), Big(10), true},
                           {T("Sales_mod"), T("FILESTREAM"), T("MemoryData"), Big(0), Big(-1), Big(0), false}}));

    // 2 schemas
    sets.push_back(Set(2, {{1, T("dbo"), T("dbo")}, {6, T("graph"), T("dbo")}, {5, T("sales"), T("reporting")}}));

    // 3 tables; the history table's name is hidden from this login
    auto table = [](int id, const char* schema, const char* name, RowValue fileGroup, bool memory, const char* temporal,
                    RowValue history, bool node, bool edge, bool external,
                    std::initializer_list<RowValue> externalParts) {
        Row row{id,          T(schema), T(name), Created, Modified, fileGroup, memory,
                T(temporal), history,   node,    edge,    external, false};
        row.insert(row.end(), externalParts);
        return row;
    };
    const auto none = {Null, Null, Null, Null, Null};
    sets.push_back(Set(
        3, {table(1000, "dbo", "AuditLog", T("PRIMARY"), false, "NON_TEMPORAL_TABLE", Null, false, false, false, none),
            table(1001, "dbo", "Customer", T("PRIMARY"), false, "NON_TEMPORAL_TABLE", Null, false, false, false, none),
            table(1009, "dbo", "RemoteSales", Null, false, "NON_TEMPORAL_TABLE", Null, false, false, true,
                  {T("Lake"), T("/sales/2024/"), T("Parquet"), Null, Null}),
            table(1010, "dbo", "RemoteStock", Null, false, "NON_TEMPORAL_TABLE", Null, false, false, true, none),
            table(1008, "graph", "City", T("PRIMARY"), false, "NON_TEMPORAL_TABLE", Null, true, false, false, none),
            table(1007, "graph", "Knows", T("PRIMARY"), false, "NON_TEMPORAL_TABLE", Null, false, true, false, none),
            table(1006, "graph", "Person", T("PRIMARY"), false, "NON_TEMPORAL_TABLE", Null, true, true, false, none),
            table(1002, "sales", "Order", T("PRIMARY"), false, "SYSTEM_VERSIONED_TEMPORAL_TABLE",
                  T("sales.OrderHistory"), false, false, false, none),
            table(1003, "sales", "OrderHistory", T("PRIMARY"), false, "HISTORY_TABLE", Null, false, false, false, none),
            table(1004, "sales", "OrderLine", T("PS_OrderDate"), false, "NON_TEMPORAL_TABLE", Null, false, false, false,
                  none),
            table(1005, "sales", "Product", Null, true, "NON_TEMPORAL_TABLE", Null, false, false, false, none)}));

    // 4 table columns (1099 is a table left out of result set 3: its columns never reach the model)
    const char* const nvarchar = "nvarchar";
    std::vector<Row> columns = {
        ColumnRow({.Object = 1000,
                   .Id = 1,
                   .Name = "Id",
                   .Type = "bigint",
                   .MaxLength = 8,
                   .Precision = 19,
                   .Identity = true,
                   .Seed = "1",
                   .Increment = "1"}),
        ColumnRow({.Object = 1000,
                   .Id = 2,
                   .Name = "Payload",
                   .Type = "xml",
                   .MaxLength = -1,
                   .Precision = 0,
                   .Nullable = true}),
        ColumnRow({.Object = 1000,
                   .Id = 3,
                   .Name = "At",
                   .Type = "datetime2",
                   .MaxLength = 7,
                   .Precision = 23,
                   .Scale = 3,
                   .DefaultName = "DF_AuditLog_At",
                   .Default = "(sysutcdatetime())"}),
        ColumnRow({.Object = 1000, .Id = 4, .Name = "UserId", .Nullable = true}),
        ColumnRow({.Object = 1001, .Id = 1, .Name = "Id", .Identity = true, .Seed = "1", .Increment = "1"}),
        ColumnRow({.Object = 1001,
                   .Id = 2,
                   .Name = "FirstName",
                   .Type = nvarchar,
                   .MaxLength = 100,
                   .Precision = 0,
                   .Collation = Latin}),
        ColumnRow({.Object = 1001,
                   .Id = 3,
                   .Name = "LastName",
                   .Type = nvarchar,
                   .MaxLength = 100,
                   .Precision = 0,
                   .Collation = Latin}),
        ColumnRow({.Object = 1001,
                   .Id = 4,
                   .Name = "FullName",
                   .Type = nvarchar,
                   .MaxLength = 202,
                   .Precision = 0,
                   .Nullable = true,
                   .Computed = "(([FirstName]+N' ')+[LastName])",
                   .Persisted = true,
                   .Collation = Latin}),
        ColumnRow({.Object = 1001,
                   .Id = 5,
                   .Name = "Email",
                   .Type = nvarchar,
                   .MaxLength = 400,
                   .Precision = 0,
                   .Collation = Latin,
                   .Mask = "email()"}),
        ColumnRow({.Object = 1001,
                   .Id = 6,
                   .Name = "Phone",
                   .Type = "Phone",
                   .TypeSchema = "dbo",
                   .UserDefined = true,
                   .MaxLength = 20,
                   .Precision = 0,
                   .Nullable = true,
                   .Collation = Latin,
                   .Mask = "partial(0,\"XXX-XXX-\",4)",
                   .AliasBase = "varchar"}),
        ColumnRow({.Object = 1001,
                   .Id = 7,
                   .Name = "TaxId",
                   .Type = "char",
                   .MaxLength = 11,
                   .Precision = 0,
                   .Collation = "Latin1_General_BIN2",
                   .EncryptionType = "DETERMINISTIC",
                   .EncryptionAlgorithm = "AEAD_AES_256_CBC_HMAC_SHA_256",
                   .EncryptionKey = "CEK_Auto1"}),
        ColumnRow({.Object = 1001,
                   .Id = 8,
                   .Name = "Notes",
                   .Type = nvarchar,
                   .MaxLength = -1,
                   .Precision = 0,
                   .Nullable = true,
                   .Collation = Latin,
                   .Sparse = true}),
        ColumnRow({.Object = 1001,
                   .Id = 9,
                   .Name = "RowId",
                   .Type = "uniqueidentifier",
                   .MaxLength = 16,
                   .Precision = 0,
                   .DefaultName = "DF_Customer_RowId",
                   .Default = "(newsequentialid())",
                   .RowGuid = true}),
        ColumnRow({.Object = 1001,
                   .Id = 10,
                   .Name = "Location",
                   .Type = "geography",
                   .MaxLength = -1,
                   .Precision = 0,
                   .Nullable = true}),
        ColumnRow({.Object = 1001,
                   .Id = 11,
                   .Name = "Created",
                   .Type = "datetime2",
                   .MaxLength = 8,
                   .Precision = 27,
                   .Scale = 7,
                   .DefaultName = "DF_Customer_Created",
                   .Default = "(sysutcdatetime())"}),
        ColumnRow({.Object = 1001,
                   .Id = 12,
                   .Name = "Discount",
                   .Type = "Money4",
                   .TypeSchema = "dbo",
                   .UserDefined = true,
                   .MaxLength = 9,
                   .Precision = 19,
                   .Scale = 4,
                   .Nullable = true,
                   .AliasBase = "decimal"}),
        ColumnRow({.Object = 1001,
                   .Id = 13,
                   .Name = "Nickname",
                   .Type = "Name",
                   .TypeSchema = nullptr,
                   .UserDefined = true,
                   .MaxLength = 80,
                   .Precision = 0,
                   .Nullable = true,
                   .Collation = Latin,
                   .AliasBase = nvarchar}),
        ColumnRow({.Object = 1002, .Id = 1, .Name = "Id", .Identity = true, .Seed = "1000", .Increment = "1"}),
        ColumnRow({.Object = 1002, .Id = 2, .Name = "CustomerId"}),
        ColumnRow(
            {.Object = 1002, .Id = 3, .Name = "Total", .Type = "decimal", .MaxLength = 9, .Precision = 18, .Scale = 2}),
        ColumnRow({.Object = 1002,
                   .Id = 4,
                   .Name = "Status",
                   .Type = "tinyint",
                   .MaxLength = 1,
                   .Precision = 3,
                   .DefaultName = "DF_Order_Status",
                   .Default = "((0))"}),
        ColumnRow({.Object = 1002,
                   .Id = 5,
                   .Name = "ValidFrom",
                   .Type = "datetime2",
                   .MaxLength = 8,
                   .Precision = 27,
                   .Scale = 7,
                   .GeneratedAlways = "AS_ROW_START"}),
        ColumnRow({.Object = 1002,
                   .Id = 6,
                   .Name = "ValidTo",
                   .Type = "datetime2",
                   .MaxLength = 8,
                   .Precision = 27,
                   .Scale = 7,
                   .GeneratedAlways = "AS_ROW_END"}),
        ColumnRow({.Object = 1003, .Id = 1, .Name = "Id"}),
        ColumnRow({.Object = 1003,
                   .Id = 2,
                   .Name = "ValidFrom",
                   .Type = "datetime2",
                   .MaxLength = 8,
                   .Precision = 27,
                   .Scale = 7}),
        ColumnRow({.Object = 1003,
                   .Id = 3,
                   .Name = "ValidTo",
                   .Type = "datetime2",
                   .MaxLength = 8,
                   .Precision = 27,
                   .Scale = 7}),
        ColumnRow({.Object = 1004, .Id = 1, .Name = "OrderId"}),
        ColumnRow({.Object = 1004, .Id = 2, .Name = "LineNo", .Type = "smallint", .MaxLength = 2, .Precision = 5}),
        ColumnRow({.Object = 1004,
                   .Id = 3,
                   .Name = "ProductCode",
                   .Type = "char",
                   .MaxLength = 8,
                   .Precision = 0,
                   .Collation = Latin}),
        ColumnRow(
            {.Object = 1004, .Id = 4, .Name = "ProductVersion", .Type = "smallint", .MaxLength = 2, .Precision = 5}),
        ColumnRow({.Object = 1004, .Id = 5, .Name = "Quantity"}),
        ColumnRow({.Object = 1004, .Id = 6, .Name = "Amount", .Nullable = true, .Computed = "([Quantity]*(2))"}),
        ColumnRow({.Object = 1004, .Id = 7, .Name = "Stamp", .Type = "timestamp", .MaxLength = 8, .Precision = 0}),
        ColumnRow({.Object = 1005,
                   .Id = 1,
                   .Name = "Code",
                   .Type = "char",
                   .MaxLength = 8,
                   .Precision = 0,
                   .Collation = "Latin1_General_100_BIN2"}),
        ColumnRow({.Object = 1005, .Id = 2, .Name = "Version", .Type = "smallint", .MaxLength = 2, .Precision = 5}),
        ColumnRow({.Object = 1005,
                   .Id = 3,
                   .Name = "Name",
                   .Type = nvarchar,
                   .MaxLength = 200,
                   .Precision = 0,
                   .Collation = Latin}),
        ColumnRow(
            {.Object = 1005, .Id = 4, .Name = "Price", .Type = "money", .MaxLength = 8, .Precision = 19, .Scale = 4}),
        ColumnRow({.Object = 1006,
                   .Id = 2,
                   .Name = "Name",
                   .Type = nvarchar,
                   .MaxLength = 200,
                   .Precision = 0,
                   .Collation = Latin}),
        ColumnRow({.Object = 1007,
                   .Id = 5,
                   .Name = "Since",
                   .Type = "date",
                   .MaxLength = 3,
                   .Precision = 10,
                   .Nullable = true}),
        ColumnRow({.Object = 1008,
                   .Id = 2,
                   .Name = "Name",
                   .Type = nvarchar,
                   .MaxLength = 200,
                   .Precision = 0,
                   .Collation = Latin}),
        ColumnRow({.Object = 1008,
                   .Id = 3,
                   .Name = "Centre",
                   .Type = "Point",
                   .TypeSchema = "dbo",
                   .UserDefined = true,
                   .MaxLength = -1,
                   .Precision = 0,
                   .Nullable = true}),
        ColumnRow({.Object = 1009,
                   .Id = 1,
                   .Name = "Region",
                   .Type = nvarchar,
                   .MaxLength = 100,
                   .Precision = 0,
                   .Nullable = true,
                   .Collation = Latin}),
        ColumnRow({.Object = 1009,
                   .Id = 2,
                   .Name = "Amount",
                   .Type = "decimal",
                   .MaxLength = 9,
                   .Precision = 18,
                   .Scale = 2,
                   .Nullable = true}),
        ColumnRow({.Object = 1010,
                   .Id = 1,
                   .Name = "Sku",
                   .Type = "varchar",
                   .MaxLength = 30,
                   .Precision = 0,
                   .Collation = Latin}),
        ColumnRow({.Object = 1099, .Id = 1, .Name = "DiagramId"}),
    };
    sets.push_back(Set(4, std::move(columns)));

    // 5 indexes: per table the primary key first, then by name
    auto index = [](int object, int id, const char* name, const char* type, bool unique, bool primary,
                    bool uniqueConstraint, bool disabled, const char* filter) {
        return Row{object, id, T(name), T(type), unique, primary, uniqueConstraint, disabled, T(filter)};
    };
    sets.push_back(Set(
        5, {index(1000, 1, "PK_AuditLog", "CLUSTERED", true, true, false, false, nullptr),
            index(1000, 2, "XML_AuditLog_Payload", "XML", false, false, false, false, nullptr),
            index(1001, 1, "PK_Customer", "CLUSTERED", true, true, false, false, nullptr),
            index(1001, 3, "IX_Customer_Name", "NONCLUSTERED", false, false, false, false, nullptr),
            index(1001, 4, "IX_Customer_Recent", "NONCLUSTERED", false, false, false, true, "([Created]>'2024-01-01')"),
            index(1001, 5, "SIX_Customer_Location", "SPATIAL", false, false, false, false, nullptr),
            index(1001, 2, "UQ_Customer_Email", "NONCLUSTERED", true, false, true, false, nullptr),
            index(1002, 1, "PK_Order", "CLUSTERED", true, true, false, false, nullptr),
            index(1002, 2, "IX_Order_CustomerId", "NONCLUSTERED", false, false, false, false, nullptr),
            index(1003, 1, "ix_OrderHistory", "CLUSTERED", false, false, false, false, nullptr),
            index(1004, 1, "PK_OrderLine", "CLUSTERED", true, true, false, false, nullptr),
            index(1004, 2, "NCCI_OrderLine", "NONCLUSTERED COLUMNSTORE", false, false, false, false, nullptr),
            index(1005, 2, "PK_Product", "NONCLUSTERED HASH", true, true, false, false, nullptr),
            index(1005, 3, "IX_Product_Name", "NONCLUSTERED", false, false, false, false, nullptr),
            index(1006, 2, "IX_Person_NodeId", "NONCLUSTERED", true, false, false, false, nullptr),
            index(1007, 2, "IX_Knows_FromTo", "NONCLUSTERED", false, false, false, false, nullptr)}));

    // 6 index columns: key columns in key order, then included ones
    auto key = [](int object, int index, const char* name, bool descending = false, bool included = false) {
        return Row{object, index, T(name), descending, included};
    };
    sets.push_back(Set(6, {key(1000, 1, "Id"),
                           key(1000, 2, "Payload"),
                           key(1001, 1, "Id"),
                           key(1001, 2, "Email"),
                           key(1001, 3, "LastName"),
                           key(1001, 3, "FirstName", true),
                           key(1001, 3, "Email", false, true),
                           key(1001, 4, "Created", true),
                           key(1001, 5, "Location"),
                           key(1002, 1, "Id"),
                           key(1002, 2, "CustomerId"),
                           key(1003, 1, "ValidTo"),
                           key(1003, 1, "ValidFrom"),
                           key(1004, 1, "OrderId"),
                           key(1004, 1, "LineNo"),
                           key(1004, 2, "Quantity"),
                           key(1004, 2, "ProductCode"),
                           key(1005, 2, "Code"),
                           key(1005, 2, "Version"),
                           key(1005, 3, "Name"),
                           key(1006, 2, "$node_id"),
                           key(1007, 2, "$from_id"),
                           key(1007, 2, "$to_id")}));

    // 7 foreign keys; the table FK_AuditLog_Login refers to is hidden from this login
    sets.push_back(Set(
        7,
        {{7004, 1000, T("FK_AuditLog_Login"), Null, Null, T("SET_NULL"), T("NO_ACTION"), false, false},
         {7001, 1002, T("FK_Order_Customer"), T("dbo"), T("Customer"), T("CASCADE"), T("NO_ACTION"), false, false},
         {7002, 1004, T("FK_OrderLine_Order"), T("sales"), T("Order"), T("NO_ACTION"), T("NO_ACTION"), false, false},
         {7003, 1004, T("FK_OrderLine_Product"), T("sales"), T("Product"), T("NO_ACTION"), T("CASCADE"), true, true}}));

    // 8 foreign-key column pairs
    sets.push_back(Set(8, {{7001, T("CustomerId"), T("Id")},
                           {7002, T("OrderId"), T("Id")},
                           {7003, T("ProductCode"), T("Code")},
                           {7003, T("ProductVersion"), T("Version")}}));

    // 9 check constraints
    sets.push_back(Set(9, {{1001, T("CK_Customer_Email"), T("Email"), T("([Email] like '%@%')"), false},
                           {1002, T("CK_Order_Total"), Null, T("([Total]>=(0))"), true}}));

    // 10 edge constraints: one constraint of two clauses
    sets.push_back(
        Set(10, {{1007, 8001, T("EC_Knows"), T("CASCADE"), false, T("graph"), T("Person"), T("graph"), T("Person")},
                 {1007, 8001, T("EC_Knows"), T("CASCADE"), false, T("graph"), T("Person"), T("graph"), T("City")}}));

    // 11 modules, by schema and name
    auto module = [](int id, const char* schema, const char* name, const char* kind, const char* definition, bool bound,
                     bool ansi, bool quoted, const char* executeAs) {
        return Row{id,    T(schema), T(name), T(kind),     Created, Modified, T(definition),
                   bound, ansi,      quoted,  T(executeAs)};
    };
    sets.push_back(Set(
        11, {module(2001, "dbo", "ActiveCustomers", "VIEW",
                    "\r\n\r\nCREATE VIEW dbo.ActiveCustomers WITH SCHEMABINDING AS\r\nSELECT Id, Email FROM "
                    "dbo.Customer\r\n\r\n",
                    true, true, true, nullptr),
             module(2005, "dbo", "Discount", "SQL_SCALAR_FUNCTION",
                    "CREATE FUNCTION dbo.Discount(@Total decimal(18,2)) RETURNS decimal(5,2) AS BEGIN RETURN 0 END",
                    false, true, true, nullptr),
             module(2003, "dbo", "GetCustomer", "SQL_STORED_PROCEDURE",
                    "  CREATE PROCEDURE dbo.GetCustomer @Id int, @Found bit OUTPUT WITH EXECUTE AS OWNER AS SELECT 1\n",
                    false, true, true, "OWNER"),
             module(2004, "dbo", "ImportOrders", "SQL_STORED_PROCEDURE",
                    "CREATE PROCEDURE dbo.ImportOrders @Rows sales.OrderRows READONLY WITH EXECUTE AS 'loader' AS "
                    "SELECT 1",
                    false, true, false, "loader"),
             module(2007, "dbo", "RegexMatch", "CLR_SCALAR_FUNCTION", nullptr, false, false, false, nullptr),
             module(2002, "dbo", "SecretView", "VIEW", nullptr, false, true, true, nullptr),
             module(2006, "sales", "OrdersOf", "SQL_INLINE_TABLE_VALUED_FUNCTION",
                    "CREATE FUNCTION sales.OrdersOf(@CustomerId int) RETURNS TABLE AS RETURN SELECT Id, Total FROM "
                    "sales.[Order]",
                    false, true, true, nullptr)}));

    // 12 columns of views, table-valued functions and table types (4001 is sales.OrderRows' table)
    sets.push_back(Set(12, {TypedRow(2001, 1, "Id", "int", 4, 10, 0, {false, false, Null}),
                            TypedRow(2001, 2, "Email", nvarchar, 400, 0, 0, {false, false, T(Latin)}),
                            TypedRow(2002, 1, "Secret", "varchar", -1, 0, 0, {true, false, T(Latin)}),
                            TypedRow(2006, 1, "Id", "int", 4, 10, 0, {false, true, Null}),
                            TypedRow(2006, 2, "Total", "decimal", 9, 18, 2, {false, false, Null}),
                            TypedRow(4001, 1, "ProductCode", "char", 8, 0, 0, {false, false, T(Latin)}),
                            TypedRow(4001, 2, "Quantity", "int", 4, 10, 0, {true, false, Null})}));

    // 13 parameters; 0 is a scalar function's return value
    sets.push_back(Set(13, {TypedRow(2003, 1, "@Id", "int", 4, 10, 0, {false, false}),
                            TypedRow(2003, 2, "@Found", "bit", 1, 1, 0, {true, false}),
                            TypedRow(2004, 1, "@Rows", "OrderRows", -1, 0, 0, {false, true}, "sales", true),
                            TypedRow(2005, 0, "", "decimal", 5, 5, 2, {true, false}),
                            TypedRow(2005, 1, "@Total", "decimal", 9, 18, 2, {false, false}),
                            TypedRow(2006, 1, "@CustomerId", "int", 4, 10, 0, {false, false}),
                            TypedRow(2007, 0, "", "bit", 1, 1, 0, {true, false}),
                            TypedRow(2007, 1, "@Input", nvarchar, -1, 0, 0, {false, false}),
                            TypedRow(2007, 2, "@Pattern", nvarchar, 8000, 0, 0, {false, false})}));

    // 14 triggers: the database trigger first
    sets.push_back(Set(
        14,
        {{3001, Null, T("ddl_audit"), Null, false, false, Created, Modified,
          T("CREATE TRIGGER ddl_audit ON DATABASE FOR CREATE_TABLE, ALTER_TABLE AS PRINT 1"),
          T("ALTER_TABLE,CREATE_TABLE")},
         {3003, T("dbo"), T("trg_ActiveCustomers_Insert"), T("dbo.ActiveCustomers"), true, true, Created, Modified,
          T("CREATE TRIGGER dbo.trg_ActiveCustomers_Insert ON dbo.ActiveCustomers INSTEAD OF INSERT AS "
            "SELECT 1"),
          T("INSERT")},
         {3002, T("dbo"), T("trg_Customer_Audit"), T("dbo.Customer"), false, false, Created, Modified,
          T("\n\nCREATE TRIGGER dbo.trg_Customer_Audit ON dbo.Customer AFTER INSERT, UPDATE, DELETE AS INSERT "
            "dbo.AuditLog (Payload) VALUES (NULL)\n\t \n"),
          T("DELETE,INSERT,UPDATE")},
         {3004, T("sales"), T("trg_Order_Sealed"), T("sales.Order"), false, false, Created, Modified, Null, Null}}));

    // 15 user types: alias types, a CLR type (no base type) and a table type
    sets.push_back(Set(15, {{259, T("dbo"), T("Money4"), false, T("decimal"), Int16(9), Byte(19), Byte(4), true, Null},
                            {261, T("dbo"), T("Name"), false, T("nvarchar"), Int16(80), Byte(0), Byte(0), true, Null},
                            {257, T("dbo"), T("Phone"), false, T("varchar"), Int16(20), Byte(0), Byte(0), true, Null},
                            {258, T("dbo"), T("Point"), false, Null, Int16(-1), Byte(0), Byte(0), true, Null},
                            {260, T("sales"), T("OrderRows"), true, Null, Int16(-1), Byte(0), Byte(0), false, 4001}}));

    // 16 sequences: default cache, no cache, a cache of 50
    sets.push_back(
        Set(16, {{5001, T("dbo"), T("InvoiceNumber"), T("bigint"), T("1000"), T("1"), T("1"), T("9223372036854775807"),
                  false, true, Null},
                 {5003, T("sales"), T("Batch"), T("smallint"), T("1"), T("1"), T("1"), T("32767"), false, true, 50},
                 {5002, T("sales"), T("TicketNo"), Null, T("1"), T("5"), T("1"), T("1000"), true, false, Null}}));

    // 17 synonyms
    sets.push_back(Set(17, {{6001, T("dbo"), T("Clients"), T("[dbo].[Customer]")},
                            {6002, T("sales"), T("RemoteOrders"), T("[Archive].[sales].[Order]")}}));

    // 18 principals, by name
    sets.push_back(Set(
        18, {{5, T("ana"), T("SQL_USER"), T("sales"), T("INSTANCE"), Created, T("ana_login")},
             {7, T("app_role"), T("APPLICATION_ROLE"), T("dbo"), T("NONE"), Created, Null},
             {8, T("CONTOSO\\Analysts"), T("WINDOWS_GROUP"), T("dbo"), T("WINDOWS"), Created, T("CONTOSO\\Analysts")},
             {1, T("dbo"), T("SQL_USER"), T("dbo"), T("INSTANCE"), Created, T("sa")},
             {6, T("reporting"), T("DATABASE_ROLE"), Null, T("NONE"), Created, Null}}));

    // 19 role memberships (role, member), fixed roles included
    sets.push_back(Set(19, {{T("db_datareader"), T("ana")},
                            {T("db_owner"), T("dbo")},
                            {T("reporting"), T("ana")},
                            {T("reporting"), T("CONTOSO\\Analysts")}}));

    // 20 permissions by grantee, class, target (NULL first) and permission; one on an object this login cannot see
    sets.push_back(
        Set(20, {{T("ana"), T("SELECT"), T("GRANT"), T("OBJECT_OR_COLUMN"), Null, Null},
                 {T("ana"), T("SELECT"), T("DENY"), T("OBJECT_OR_COLUMN"), T("dbo.Customer"), T("TaxId")},
                 {T("ana"), T("EXECUTE"), T("GRANT"), T("OBJECT_OR_COLUMN"), T("dbo.GetCustomer"), Null},
                 {T("reporting"), T("VIEW DEFINITION"), T("GRANT"), T("DATABASE"), Null, Null},
                 {T("reporting"), T("SELECT"), T("GRANT_WITH_GRANT_OPTION"), T("SCHEMA"), T("sales"), Null}}));

    // 21 dependencies by referencing object (NULL first), then referenced name; three have no referencing
    // object of this model
    sets.push_back(Set(21, {{Null, Null, Null, T("dbo"), T("Customer"), T("USER_TABLE")},
                            {T("dbo.activecustomers"), Null, Null, T("dbo"), T("Customer"), T("USER_TABLE")},
                            {T("dbo.ActiveCustomers"), Null, Null, T("dbo"), T("Customer"), T("USER_TABLE")},
                            {T("dbo.DroppedProc"), Null, Null, T("dbo"), T("Customer"), T("USER_TABLE")},
                            {T("dbo.GetCustomer"), Null, Null, T("dbo"), T("Customer"), T("USER_TABLE")},
                            {T("dbo.ImportOrders"), Null, T("Archive"), T("dbo"), T("OldOrders"), Null},
                            {T("dbo.ImportOrders"), Null, Null, T("sales"), T("OrderRows"), T("TYPE")},
                            {T("dbo.trg_Customer_Audit"), Null, Null, T("dbo"), T("AuditLog"), T("USER_TABLE")}}));

    // 22 extended properties
    auto property = [](int cls, int major, int minor, const char* name, RowValue value) {
        return Row{Byte(cls), major, minor, T(name), std::move(value)};
    };
    sets.push_back(Set(22, {property(0, 0, 0, "MS_Description", T("Sales database for tests.")),
                            property(0, 0, 0, "Owner", T("Data team")),
                            property(1, 1001, 0, "MS_Description", T("People who buy from us.")),
                            property(1, 1001, 0, "Retention", T("7 years")),
                            property(1, 1001, 5, "MS_Description", T("Primary contact address.")),
                            property(1, 1001, 7, "Sensitivity", T("Confidential")),
                            property(1, 1001, 7, "Source", Null),
                            property(1, 1099, 0, "microsoft_database_tools_support", T("1")),
                            property(1, 1099, 1, "MS_Description", T("Never shown")),
                            property(1, 2001, 0, "MS_Description", Null),
                            property(1, 2001, 2, "MS_Description", T("Contact address")),
                            property(1, 2003, 0, "MS_Description", T("Finds one customer.")),
                            property(1, 2006, 0, "Owner", T("sales team")),
                            property(1, 3002, 0, "MS_Description", T("Writes every change to the audit log.")),
                            property(1, 4001, 1, "MS_Description", T("Product code")),
                            property(1, 5001, 0, "MS_Description", T("Invoice numbers")),
                            property(1, 6001, 0, "MS_Description", T("Old name of Customer")),
                            property(2, 2003, 1, "MS_Description", T("Customer id")),
                            property(3, 5, 0, "MS_Description", T("Sales objects")),
                            property(3, 5, 0, "Steward", T("ana")),
                            property(4, 5, 0, "MS_Description", T("Sales analyst")),
                            property(6, 257, 0, "MS_Description", T("Phone number as typed"))}));

    // 23 space; OrderHistory's sums are NULL, tables without a row have no space
    sets.push_back(Set(23, {{1001, Big(1200), Big(40), Big(32), Big(24)},
                            {1002, Big(15), Big(16), Big(16), Big(8)},
                            {1003, Null, Null, Null, Null},
                            {1000, Big(3), Big(9), Big(2), Big(3)}}));
    return sets;
}

std::vector<Peer::ResultSet> LargeCatalog(int tables, int columnsPerTable) {
    std::vector<Peer::ResultSet> sets;
    for (int i = 0; i < Sql::Schema::SchemaReader::ResultSetCount; ++i)
        sets.push_back(Set(i, {}));
    sets[0].Rows.push_back(
        {T("Big"), T(Latin), Byte(160), T("SIMPLE"),     Created,   Null,          Null,  false, false, true,  true,
         false,    false,    T("OFF"),  T("CHECKSUM"),   true,      true,          true,  true,  true,  true,  false,
         false,    false,    false,     T("MULTI_USER"), T("NONE"), T("DISABLED"), false, false, 60,    false, false,
         false});
    sets[2].Rows.push_back({1, T("dbo"), T("dbo")});
    const QString dbo = QStringLiteral("dbo");
    for (int t = 0; t < tables; ++t) {
        const int id = 100000 + t;
        const QString name = QStringLiteral("T%1").arg(t + 1, 4, 10, QLatin1Char('0'));
        sets[3].Rows.push_back({id, dbo, name, Created, Modified, T("PRIMARY"), false, T("NON_TEMPORAL_TABLE"), Null,
                                false, false, false, false, Null, Null, Null, Null, Null});
        for (int c = 1; c <= columnsPerTable; ++c) {
            const bool key = c == 1;
            Row row = ColumnRow({.Object = id,
                                 .Id = c,
                                 .Type = key ? "int" : "nvarchar",
                                 .MaxLength = key ? 4 : 200,
                                 .Precision = key ? 10 : 0,
                                 .Nullable = !key,
                                 .Identity = key,
                                 .Seed = key ? "1" : nullptr,
                                 .Increment = key ? "1" : nullptr,
                                 .Collation = key ? nullptr : Latin});
            row[2] = QStringLiteral("Column%1").arg(c);
            sets[4].Rows.push_back(std::move(row));
        }
        sets[5].Rows.push_back({id, 1, QStringLiteral("PK_") + name, T("CLUSTERED"), true, true, false, false, Null});
        sets[6].Rows.push_back({id, 1, T("Column1"), false, false});
        if (t > 0) {
            const int fk = 500000 + t;
            sets[7].Rows.push_back({fk, id, QStringLiteral("FK_") + name, dbo,
                                    QStringLiteral("T%1").arg(t, 4, 10, QLatin1Char('0')), T("NO_ACTION"),
                                    T("NO_ACTION"), false, false});
            sets[8].Rows.push_back({fk, T("Column2"), T("Column1")});
        }
        sets[22].Rows.push_back({Byte(1), id, 0, T("MS_Description"), QStringLiteral("Table %1").arg(t + 1)});
        sets[23].Rows.push_back({id, Big(1000 + t), Big(16), Big(12), Big(8)});
    }
    return sets;
}

Peer::Reply ReplyOf(const std::vector<Peer::ResultSet>& sets) {
    Peer::Reply reply;
    for (const Peer::ResultSet& set : sets)
        reply.Rows(set);
    return reply;
}

namespace {

// The reply to a batch as a server sends it: the result sets of statements run
// through sys.sp_executesql (at `procedureSets`) are followed by the
// procedure's return status and its DONEPROC.
Peer::Reply BatchReplyOf(const std::vector<Peer::ResultSet>& sets, std::initializer_list<size_t> procedureSets) {
    static const QByteArray doneProc = QByteArray::fromHex("fe0100e0000000000000000000");
    Peer::Reply reply;
    for (size_t i = 0; i < sets.size(); ++i) {
        reply.Rows(sets[i]);
        if (std::find(procedureSets.begin(), procedureSets.end(), i) != procedureSets.end())
            reply.ReturnStatus(0).Raw(doneProc);
    }
    return reply;
}

}  // namespace

Peer::Reply ServerReply(const std::vector<Peer::ResultSet>& server) { return BatchReplyOf(server, {1}); }

Peer::Reply CatalogReply(const std::vector<Peer::ResultSet>& catalog) { return BatchReplyOf(catalog, {10, 18}); }

Peer::Handler Handler(std::vector<Peer::ResultSet> server, std::vector<Peer::ResultSet> catalog) {
    return [server = std::move(server), catalog = std::move(catalog)](const Peer::Request& request) {
        if (request.Sql == Sql::Schema::SchemaReader::ServerBatch())
            return ServerReply(server);
        if (request.Sql == Sql::Schema::SchemaReader::CatalogBatch())
            return CatalogReply(catalog);
        return Peer::Reply();
    };
}

}  // namespace Vantrel::Testing::CatalogFixture
