// The shape of every record of the schema model: its members in declaration
// order (the designated initializers below only compile in that order) and its
// text form, which names every stored member and the computed ones where they
// are declared. Distinct values make a swapped pair of members show.

#include "Sql/Schema/DatabaseSchema.h"

#include "tests/Sql/Schema/QStringPrinter.h"

#include <gtest/gtest.h>

#include <vector>

namespace Vantrel::Sql::Schema {
namespace {

using namespace Qt::StringLiterals;
using Platform::DateTime;

const DateTime kCreated(2023, 1, 2, 3, 4, 5);
const DateTime kModified(2024, 12, 31, 23, 59, 58);

struct ShapeCase {
    const char* record;
    QString text;
    QString expected;
};

// Shared by the column and table cases.
const ExtendedProperty kProperty{.Name = u"Owner"_s, .Value = u"crm"_s};
const QString kPropertyText = u"ExtendedProperty { Name = Owner, Value = crm }"_s;

// Shared by the server and database cases.
const ServerSetting kSetting{.Name = u"max degree of parallelism"_s, .Value = u"8"_s};
const QString kSettingText = u"ServerSetting { Name = max degree of parallelism, Value = 8 }"_s;

ServerInfo Server() {
    return ServerInfo{
        .Name = u"sql1"_s,
        .ProductVersion = u"15.0.2000.5"_s,
        .ProductLevel = u"RTM"_s,
        .UpdateLevel = u"CU12"_s,
        .Edition = u"Developer Edition (64-bit)"_s,
        .EngineEdition = 3,
        .Collation = u"SQL_Latin1_General_CP1_CI_AS"_s,
        .Settings = List<ServerSetting>{kSetting},
    };
}

const QString kServerText =
    u"ServerInfo { Name = sql1, ProductVersion = 15.0.2000.5, ProductLevel = RTM, UpdateLevel = CU12, "
    u"Edition = Developer Edition (64-bit), EngineEdition = 3, Collation = SQL_Latin1_General_CP1_CI_AS, "
    u"Settings = [ "_s +
    kSettingText + u" ], Product = SQL Server 2019, IsAzureSqlDatabase = False }"_s;

std::vector<ShapeCase> ColumnCases() {
    const ColumnEncryption encryption{.KeyName = u"CEK1"_s, .Type = u"DETERMINISTIC"_s, .Algorithm = u"AEAD"_s};
    const ColumnInfo column{
        .Name = u"Email"_s,
        .Type = u"dbo.Mail"_s,
        .Nullable = true,
        .IsIdentity = false,
        .IdentitySeed = u"10"_s,
        .IdentityIncrement = u"20"_s,
        .Computed = u"([a]+[b])"_s,
        .IsPersisted = true,
        .DefaultName = u"DF_Email"_s,
        .Default = u"('x')"_s,
        .Collation = u"Latin1_General_CI_AS"_s,
        .IsRowGuid = false,
        .IsSparse = true,
        .Description = u"mail"_s,
        .ExtendedProperties = List<ExtendedProperty>{kProperty},
        .MaskingFunction = u"email()"_s,
        .Encryption = encryption,
        .BaseType = u"varchar(20)"_s,
        .GeneratedAlways = u"AS_ROW_START"_s,
    };
    return {
        {"ExtendedProperty", kProperty.ToString(), kPropertyText},
        {"ColumnEncryption", encryption.ToString(),
         u"ColumnEncryption { KeyName = CEK1, Type = DETERMINISTIC, Algorithm = AEAD }"_s},
        {"ColumnInfo", column.ToString(),
         u"ColumnInfo { Name = Email, Type = dbo.Mail, Nullable = True, IsIdentity = False, IdentitySeed = 10, "
         u"IdentityIncrement = 20, Computed = ([a]+[b]), IsPersisted = True, DefaultName = DF_Email, "
         u"Default = ('x'), Collation = Latin1_General_CI_AS, IsRowGuid = False, IsSparse = True, "
         u"Description = mail, ExtendedProperties = [ "_s +
             kPropertyText +
             u" ], MaskingFunction = email(), Encryption = ColumnEncryption { KeyName = CEK1, "
             u"Type = DETERMINISTIC, Algorithm = AEAD }, BaseType = varchar(20), GeneratedAlways = AS_ROW_START }"_s},
    };
}

std::vector<ShapeCase> IndexAndConstraintCases() {
    const IndexColumn key{.Name = u"a"_s, .IsDescending = true, .IsIncluded = false};
    const IndexColumn included{.Name = u"b"_s, .IsDescending = false, .IsIncluded = true};
    const IndexInfo index{
        .Name = u"PK_T"_s,
        .Type = u"CLUSTERED"_s,
        .IsUnique = true,
        .IsPrimaryKey = true,
        .IsUniqueConstraint = false,
        .IsDisabled = true,
        .Filter = u"([a]>(0))"_s,
        .Columns = List<IndexColumn>{key, included},
    };
    const ForeignKeyInfo foreignKey{
        .Name = u"FK"_s,
        .Columns = List<QString>{u"a"_s, u"b"_s},
        .ReferencedSchema = u"geo"_s,
        .ReferencedTable = u"Region"_s,
        .ReferencedColumns = List<QString>{u"x"_s, u"y"_s},
        .OnDelete = u"CASCADE"_s,
        .OnUpdate = u"SET_NULL"_s,
        .IsDisabled = false,
        .IsNotTrusted = true,
    };
    const CheckConstraintInfo check{
        .Name = u"CK"_s, .Column = u"a"_s, .Definition = u"([a]>(0))"_s, .IsDisabled = true};
    const EdgeConnection connection{
        .FromSchema = u"g"_s, .FromTable = u"Person"_s, .ToSchema = u"h"_s, .ToTable = u"City"_s};
    const EdgeConstraintInfo edge{
        .Name = u"EC"_s, .Connections = List<EdgeConnection>{connection}, .OnDelete = u"CASCADE"_s, .IsDisabled = true};
    const QString keyText = u"IndexColumn { Name = a, IsDescending = True, IsIncluded = False }"_s;
    const QString includedText = u"IndexColumn { Name = b, IsDescending = False, IsIncluded = True }"_s;
    const QString connectionText =
        u"EdgeConnection { FromSchema = g, FromTable = Person, ToSchema = h, "
        u"ToTable = City, FromFullName = g.Person, ToFullName = h.City }"_s;
    return {
        {"IndexColumn", key.ToString(), keyText},
        {"IndexInfo", index.ToString(),
         u"IndexInfo { Name = PK_T, Type = CLUSTERED, IsUnique = True, IsPrimaryKey = True, "
         u"IsUniqueConstraint = False, IsDisabled = True, Filter = ([a]>(0)), Columns = [ "_s +
             keyText + u", "_s + includedText + u" ], KeyColumns = [ "_s + keyText + u" ], IncludedColumns = [ "_s +
             includedText + u" ], IsClustered = True }"_s},
        {"ForeignKeyInfo", foreignKey.ToString(),
         u"ForeignKeyInfo { Name = FK, Columns = [ a, b ], ReferencedSchema = geo, ReferencedTable = Region, "
         u"ReferencedColumns = [ x, y ], OnDelete = CASCADE, OnUpdate = SET_NULL, IsDisabled = False, "
         u"IsNotTrusted = True, ReferencedFullName = geo.Region }"_s},
        {"CheckConstraintInfo", check.ToString(),
         u"CheckConstraintInfo { Name = CK, Column = a, Definition = ([a]>(0)), IsDisabled = True }"_s},
        {"EdgeConnection", connection.ToString(), connectionText},
        {"EdgeConstraintInfo", edge.ToString(),
         u"EdgeConstraintInfo { Name = EC, Connections = [ "_s + connectionText +
             u" ], OnDelete = CASCADE, IsDisabled = True }"_s},
    };
}

std::vector<ShapeCase> TableCases() {
    const ExternalTableInfo external{
        .DataSource = u"ds"_s,
        .Location = u"/data"_s,
        .FileFormat = u"csv"_s,
        .RemoteSchema = u"rs"_s,
        .RemoteObject = u"ro"_s,
    };
    const TableSpace space{.Rows = 5, .ReservedKb = 72, .UsedKb = 64, .DataKb = 24};
    const TableInfo table{
        .Schema = u"g"_s,
        .Name = u"Person"_s,
        .Kind = TableKind::External,
        .Description = u"people"_s,
        .Created = kCreated,
        .Modified = kModified,
        .FileGroup = u"PRIMARY"_s,
        .IsMemoryOptimized = true,
        .TemporalType = u"NON_TEMPORAL_TABLE"_s,
        .HistoryTable = u"g.PersonHistory"_s,
        .External = external,
        .Columns = List<ColumnInfo>{},
        .Indexes = List<IndexInfo>{},
        .ForeignKeys = List<ForeignKeyInfo>{},
        .CheckConstraints = List<CheckConstraintInfo>{},
        .EdgeConstraints = List<EdgeConstraintInfo>{},
        .ExtendedProperties = List<ExtendedProperty>{kProperty},
        .Space = space,
    };
    const TriggerInfo trigger{
        .Schema = u"g"_s,
        .Name = u"trg"_s,
        .Parent = u"g.Person"_s,
        .Events = List<QString>{u"DELETE"_s, u"INSERT"_s},
        .IsInsteadOf = true,
        .IsDisabled = false,
        .Created = kCreated,
        .Modified = kModified,
        .Definition = u"CREATE TRIGGER"_s,
        .Description = u"audit"_s,
    };

    const QString externalText =
        u"ExternalTableInfo { DataSource = ds, Location = /data, FileFormat = csv, "
        u"RemoteSchema = rs, RemoteObject = ro }"_s;
    const QString spaceText =
        u"TableSpace { Rows = 5, ReservedKb = 72, UsedKb = 64, DataKb = 24, IndexKb = 40, UnusedKb = 8 }"_s;
    return {
        {"ExternalTableInfo", external.ToString(), externalText},
        {"TableSpace", space.ToString(), spaceText},
        {"TableInfo", table.ToString(),
         u"TableInfo { Schema = g, Name = Person, Kind = External, Description = people, "
         u"Created = 01/02/2023 03:04:05, Modified = 12/31/2024 23:59:58, FileGroup = PRIMARY, "
         u"IsMemoryOptimized = True, TemporalType = NON_TEMPORAL_TABLE, HistoryTable = g.PersonHistory, "
         u"External = "_s +
             externalText +
             u", Columns = [ ], Indexes = [ ], ForeignKeys = [ ], CheckConstraints = [ ], EdgeConstraints = [ ], "
             u"ExtendedProperties = [ "_s +
             kPropertyText + u" ], FullName = g.Person, PrimaryKey = , Space = "_s + spaceText + u" }"_s},
        {"TriggerInfo", trigger.ToString(),
         u"TriggerInfo { Schema = g, Name = trg, Parent = g.Person, Events = [ DELETE, INSERT ], "
         u"IsInsteadOf = True, IsDisabled = False, Created = 01/02/2023 03:04:05, "
         u"Modified = 12/31/2024 23:59:58, Definition = CREATE TRIGGER, Description = audit, "
         u"FullName = g.trg }"_s},
    };
}

std::vector<ShapeCase> ServerCases() {
    const DatabaseOption option{.Name = u"Read only"_s, .Value = u"OFF"_s};
    const DatabaseFile file{
        .Name = u"Sales_log"_s,
        .Type = u"LOG"_s,
        .FileGroup = u"FG"_s,
        .SizeMb = 8,
        .MaxSizeMb = 2097152,
        .Growth = 10,
        .GrowthIsPercent = true,
    };
    const DatabaseProperties properties{
        .Collation = u"Latin1_General_CI_AS"_s,
        .CompatibilityLevel = 160,
        .RecoveryModel = u"SIMPLE"_s,
        .Created = kCreated,
        .Edition = u"GeneralPurpose"_s,
        .ServiceObjective = u"GP_S_Gen5_1"_s,
        .Description = u"sales"_s,
        .Files = List<DatabaseFile>{file},
        .ExtendedProperties = List<ExtendedProperty>{},
        .Options = List<DatabaseOption>{option},
    };
    const QString optionText = u"DatabaseOption { Name = Read only, Value = OFF }"_s;
    const QString fileText =
        u"DatabaseFile { Name = Sales_log, Type = LOG, FileGroup = FG, SizeMb = 8, "
        u"MaxSizeMb = 2097152, Growth = 10, GrowthIsPercent = True }"_s;
    return {
        {"ServerSetting", kSetting.ToString(), kSettingText},
        {"ServerInfo", Server().ToString(), kServerText},
        {"DatabaseOption", option.ToString(), optionText},
        {"DatabaseFile", file.ToString(), fileText},
        {"DatabaseProperties", properties.ToString(),
         u"DatabaseProperties { Collation = Latin1_General_CI_AS, CompatibilityLevel = 160, RecoveryModel = SIMPLE, "
         u"Created = 01/02/2023 03:04:05, Edition = GeneralPurpose, ServiceObjective = GP_S_Gen5_1, "
         u"Description = sales, Files = [ "_s +
             fileText + u" ], ExtendedProperties = [ ], Options = [ "_s + optionText + u" ] }"_s},
    };
}

std::vector<ShapeCase> ObjectCases() {
    const SchemaInfo schema{.Name = u"sales"_s,
                            .Owner = u"dbo"_s,
                            .Description = u"the shop"_s,
                            .ExtendedProperties = List<ExtendedProperty>{}};
    const ViewInfo view{
        .Schema = u"rpt"_s,
        .Name = u"Totals"_s,
        .Description = u"sums"_s,
        .Created = kCreated,
        .Modified = kModified,
        .Definition = u"CREATE VIEW"_s,
        .IsSchemaBound = true,
        .UsesAnsiNulls = false,
        .UsesQuotedIdentifier = true,
        .Columns = List<ColumnInfo>{},
        .ExtendedProperties = List<ExtendedProperty>{},
    };
    const ParameterInfo parameter{
        .Name = u"@Id"_s, .Type = u"int"_s, .IsOutput = true, .IsReadOnly = false, .Description = u"key"_s};
    const RoutineInfo routine{
        .Schema = u"dbo"_s,
        .Name = u"GetTotal"_s,
        .Kind = u"SQL_SCALAR_FUNCTION"_s,
        .Description = u"total"_s,
        .Created = kCreated,
        .Modified = kModified,
        .Definition = u"CREATE FUNCTION"_s,
        .IsSchemaBound = false,
        .UsesAnsiNulls = true,
        .UsesQuotedIdentifier = false,
        .ExecuteAs = u"OWNER"_s,
        .ReturnType = u"money"_s,
        .Parameters = List<ParameterInfo>{parameter},
        .Columns = List<ColumnInfo>{},
        .ExtendedProperties = List<ExtendedProperty>{},
    };
    const UserTypeInfo userType{
        .Schema = u"dbo"_s,
        .Name = u"Phone"_s,
        .IsTableType = false,
        .BaseType = u"varchar(20)"_s,
        .Nullable = true,
        .Columns = List<ColumnInfo>{},
        .Description = u"phone"_s,
    };
    const SequenceInfo sequence{
        .Schema = u"dbo"_s,
        .Name = u"Numbers"_s,
        .Type = u"bigint"_s,
        .Start = u"1"_s,
        .Increment = u"2"_s,
        .Minimum = u"-3"_s,
        .Maximum = u"4"_s,
        .IsCycling = true,
        .Cache = u"NO CACHE"_s,
        .Description = u"seq"_s,
    };
    const SynonymInfo synonym{
        .Schema = u"dbo"_s, .Name = u"Cust"_s, .Target = u"[sales].[Customer]"_s, .Description = u"alias"_s};
    const QString parameterText =
        u"ParameterInfo { Name = @Id, Type = int, IsOutput = True, IsReadOnly = False, Description = key }"_s;
    return {
        {"SchemaInfo", schema.ToString(),
         u"SchemaInfo { Name = sales, Owner = dbo, Description = the shop, ExtendedProperties = [ ] }"_s},
        {"ViewInfo", view.ToString(),
         u"ViewInfo { Schema = rpt, Name = Totals, Description = sums, Created = 01/02/2023 03:04:05, "
         u"Modified = 12/31/2024 23:59:58, Definition = CREATE VIEW, IsSchemaBound = True, UsesAnsiNulls = False, "
         u"UsesQuotedIdentifier = True, Columns = [ ], ExtendedProperties = [ ], FullName = rpt.Totals, "
         u"IsEncrypted = False }"_s},
        {"ParameterInfo", parameter.ToString(), parameterText},
        {"RoutineInfo", routine.ToString(),
         u"RoutineInfo { Schema = dbo, Name = GetTotal, Kind = SQL_SCALAR_FUNCTION, Description = total, "
         u"Created = 01/02/2023 03:04:05, Modified = 12/31/2024 23:59:58, Definition = CREATE FUNCTION, "
         u"IsSchemaBound = False, UsesAnsiNulls = True, UsesQuotedIdentifier = False, ExecuteAs = OWNER, "
         u"ReturnType = money, Parameters = [ "_s +
             parameterText +
             u" ], Columns = [ ], ExtendedProperties = [ ], FullName = dbo.GetTotal, IsProcedure = False }"_s},
        {"UserTypeInfo", userType.ToString(),
         u"UserTypeInfo { Schema = dbo, Name = Phone, IsTableType = False, BaseType = varchar(20), Nullable = True, "
         u"Columns = [ ], Description = phone, FullName = dbo.Phone }"_s},
        {"SequenceInfo", sequence.ToString(),
         u"SequenceInfo { Schema = dbo, Name = Numbers, Type = bigint, Start = 1, Increment = 2, Minimum = -3, "
         u"Maximum = 4, IsCycling = True, Cache = NO CACHE, Description = seq, FullName = dbo.Numbers }"_s},
        {"SynonymInfo", synonym.ToString(),
         u"SynonymInfo { Schema = dbo, Name = Cust, Target = [sales].[Customer], Description = alias, "
         u"FullName = dbo.Cust }"_s},
    };
}

std::vector<ShapeCase> SecurityCases() {
    const PrincipalInfo principal{
        .Name = u"reporting"_s,
        .Type = u"DATABASE_ROLE"_s,
        .DefaultSchema = u"rpt"_s,
        .AuthenticationType = u"NONE"_s,
        .Created = kCreated,
        .MemberOf = List<QString>{u"db_datareader"_s},
        .Members = List<QString>{u"ana"_s, u"bo"_s},
        .Description = u"readers"_s,
        .Login = u"ana_login"_s,
    };
    const PermissionInfo permission{
        .Grantee = u"ana"_s,
        .Permission = u"SELECT"_s,
        .State = u"DENY"_s,
        .Class = u"OBJECT_OR_COLUMN"_s,
        .Target = u"sales.Customer"_s,
        .Column = u"Email"_s,
    };
    const DependencyInfo dependency{
        .Referencing = u"dbo.V"_s,
        .ReferencedServer = u"Remote"_s,
        .ReferencedDatabase = u"Sales"_s,
        .ReferencedSchema = u"dbo"_s,
        .ReferencedName = u"Orders"_s,
        .ReferencedType = u"USER_TABLE"_s,
    };
    return {
        {"PrincipalInfo", principal.ToString(),
         u"PrincipalInfo { Name = reporting, Type = DATABASE_ROLE, DefaultSchema = rpt, AuthenticationType = NONE, "
         u"Created = 01/02/2023 03:04:05, MemberOf = [ db_datareader ], Members = [ ana, bo ], "
         u"Description = readers, IsRole = True, Login = ana_login }"_s},
        {"PermissionInfo", permission.ToString(),
         u"PermissionInfo { Grantee = ana, Permission = SELECT, State = DENY, Class = OBJECT_OR_COLUMN, "
         u"Target = sales.Customer, Column = Email }"_s},
        {"DependencyInfo", dependency.ToString(),
         u"DependencyInfo { Referencing = dbo.V, ReferencedServer = Remote, ReferencedDatabase = Sales, "
         u"ReferencedSchema = dbo, ReferencedName = Orders, ReferencedType = USER_TABLE, "
         u"ReferencedFullName = Remote.Sales.dbo.Orders, IsExternal = True }"_s},
    };
}

std::vector<ShapeCase> DatabaseCases() {
    const DatabaseSchema database{
        .Server = u"tcp:sql1,1433"_s,
        .Database = u"Sales"_s,
        .Properties = DatabaseProperties{},
        .Schemas = List<SchemaInfo>{},
        .Tables = List<TableInfo>{},
        .Views = List<ViewInfo>{},
        .Routines = List<RoutineInfo>{},
        .Triggers = List<TriggerInfo>{},
        .UserTypes = List<UserTypeInfo>{},
        .Sequences = List<SequenceInfo>{},
        .Synonyms = List<SynonymInfo>{},
        .Principals = List<PrincipalInfo>{},
        .Permissions = List<PermissionInfo>{},
        .Dependencies = List<DependencyInfo>{},
        .ServerInfo = Server(),
    };

    return {
        {"DatabaseSchema", database.ToString(),
         u"DatabaseSchema { Server = tcp:sql1,1433, Database = Sales, Properties = DatabaseProperties { "
         u"Collation = , CompatibilityLevel = 0, RecoveryModel = , Created = 01/01/0001 00:00:00, Edition = , "
         u"ServiceObjective = , Description = , Files = [ ], ExtendedProperties = [ ], Options = [ ] }, "
         u"Schemas = [ ], Tables = [ ], Views = [ ], Routines = [ ], Triggers = [ ], UserTypes = [ ], "
         u"Sequences = [ ], Synonyms = [ ], Principals = [ ], Permissions = [ ], Dependencies = [ ], "
         u"ServerInfo = "_s +
             kServerText + u" }"_s},
    };
}

TEST(RecordShapeTest, EveryRecordPrintsItsMembersInDeclarationOrder) {
    for (const auto& cases : {ColumnCases(), IndexAndConstraintCases(), TableCases(), ServerCases(), ObjectCases(),
                              SecurityCases(), DatabaseCases()})
        for (const ShapeCase& c : cases)
            EXPECT_EQ(c.text, c.expected) << c.record;
}

}  // namespace
}  // namespace Vantrel::Sql::Schema
