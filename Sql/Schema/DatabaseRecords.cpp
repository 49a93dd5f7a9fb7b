// Computed members, hashes and text forms of the database-side records.

#include "Platform/Types/RecordText.h"
#include "Sql/Schema/DatabaseProperties.h"
#include "Sql/Schema/DatabaseSchema.h"
#include "Sql/Schema/ObjectInfo.h"
#include "Sql/Schema/SecurityInfo.h"
#include "Sql/Schema/ServerInfo.h"

#include <QStringList>

namespace Vantrel::Sql::Schema {

using Detail::Dotted;
using Platform::HashMembers;
using Platform::RecordText;

// ---- ServerSetting

size_t ServerSetting::Hash() const { return HashMembers(Name, Value); }

QString ServerSetting::ToString() const {
    return RecordText(u"ServerSetting")(u"Name", Name)(u"Value", Value).Finish();
}

// ---- ServerInfo

QString ServerInfo::Product() const {
    switch (EngineEdition) {
    case 5: return QStringLiteral("Azure SQL Database");
    case 6:
    case 11: return QStringLiteral("Azure Synapse Analytics");
    case 8: return QStringLiteral("Azure SQL Managed Instance");
    case 9: return QStringLiteral("Azure SQL Edge");
    default: break;
    }
    const qsizetype dot = ProductVersion.indexOf(u'.');
    const QStringView major = dot < 0 ? QStringView(ProductVersion) : QStringView(ProductVersion).left(dot);
    if (major == u"17")
        return QStringLiteral("SQL Server 2025");
    if (major == u"16")
        return QStringLiteral("SQL Server 2022");
    if (major == u"15")
        return QStringLiteral("SQL Server 2019");
    if (major == u"14")
        return QStringLiteral("SQL Server 2017");
    if (major == u"13")
        return QStringLiteral("SQL Server 2016");
    return QStringLiteral("SQL Server");
}

bool ServerInfo::IsAzureSqlDatabase() const { return EngineEdition == 5; }

size_t ServerInfo::Hash() const {
    return HashMembers(Name, ProductVersion, ProductLevel, UpdateLevel, Edition, EngineEdition, Collation, Settings);
}

QString ServerInfo::ToString() const {
    return RecordText(u"ServerInfo")(u"Name", Name)(u"ProductVersion", ProductVersion)(u"ProductLevel", ProductLevel)(
               u"UpdateLevel", UpdateLevel)(u"Edition", Edition)(u"EngineEdition", EngineEdition)(
               u"Collation", Collation)(u"Settings", Settings)(u"Product", Product())(u"IsAzureSqlDatabase",
                                                                                      IsAzureSqlDatabase())
        .Finish();
}

// ---- DatabaseOption

size_t DatabaseOption::Hash() const { return HashMembers(Name, Value); }

QString DatabaseOption::ToString() const {
    return RecordText(u"DatabaseOption")(u"Name", Name)(u"Value", Value).Finish();
}

// ---- DatabaseFile

size_t DatabaseFile::Hash() const {
    return HashMembers(Name, Type, FileGroup, SizeMb, MaxSizeMb, Growth, GrowthIsPercent);
}

QString DatabaseFile::ToString() const {
    return RecordText(u"DatabaseFile")(u"Name", Name)(u"Type", Type)(u"FileGroup", FileGroup)(u"SizeMb", SizeMb)(
               u"MaxSizeMb", MaxSizeMb)(u"Growth", Growth)(u"GrowthIsPercent", GrowthIsPercent)
        .Finish();
}

// ---- DatabaseProperties

size_t DatabaseProperties::Hash() const {
    return HashMembers(Collation, CompatibilityLevel, RecoveryModel, Created, Edition, ServiceObjective, Description,
                       Files, ExtendedProperties, Options);
}

QString DatabaseProperties::ToString() const {
    return RecordText(u"DatabaseProperties")(u"Collation", Collation)(u"CompatibilityLevel", CompatibilityLevel)(
               u"RecoveryModel", RecoveryModel)(u"Created", Created)(u"Edition", Edition)(
               u"ServiceObjective", ServiceObjective)(u"Description", Description)(u"Files", Files)(
               u"ExtendedProperties", ExtendedProperties)(u"Options", Options)
        .Finish();
}

// ---- SchemaInfo

size_t SchemaInfo::Hash() const { return HashMembers(Name, Owner, Description, ExtendedProperties); }

QString SchemaInfo::ToString() const {
    return RecordText(u"SchemaInfo")(u"Name", Name)(u"Owner", Owner)(u"Description", Description)(u"ExtendedProperties",
                                                                                                  ExtendedProperties)
        .Finish();
}

// ---- ViewInfo

QString ViewInfo::FullName() const { return Dotted(Schema, Name); }
bool ViewInfo::IsEncrypted() const { return !Definition.has_value(); }

size_t ViewInfo::Hash() const {
    return HashMembers(Schema, Name, Description, Created, Modified, Definition, IsSchemaBound, UsesAnsiNulls,
                       UsesQuotedIdentifier, Columns, ExtendedProperties);
}

QString ViewInfo::ToString() const {
    return RecordText(u"ViewInfo")(u"Schema", Schema)(u"Name", Name)(u"Description", Description)(u"Created", Created)(
               u"Modified", Modified)(u"Definition", Definition)(u"IsSchemaBound", IsSchemaBound)(
               u"UsesAnsiNulls", UsesAnsiNulls)(u"UsesQuotedIdentifier", UsesQuotedIdentifier)(u"Columns", Columns)(
               u"ExtendedProperties", ExtendedProperties)(u"FullName", FullName())(u"IsEncrypted", IsEncrypted())
        .Finish();
}

// ---- ParameterInfo

size_t ParameterInfo::Hash() const { return HashMembers(Name, Type, IsOutput, IsReadOnly, Description); }

QString ParameterInfo::ToString() const {
    return RecordText(u"ParameterInfo")(u"Name", Name)(u"Type", Type)(u"IsOutput", IsOutput)(u"IsReadOnly", IsReadOnly)(
               u"Description", Description)
        .Finish();
}

// ---- RoutineInfo

QString RoutineInfo::FullName() const { return Dotted(Schema, Name); }
bool RoutineInfo::IsProcedure() const { return Kind.contains(u"PROCEDURE", Qt::CaseSensitive); }

size_t RoutineInfo::Hash() const {
    return HashMembers(Schema, Name, Kind, Description, Created, Modified, Definition, IsSchemaBound, UsesAnsiNulls,
                       UsesQuotedIdentifier, ExecuteAs, ReturnType, Parameters, Columns, ExtendedProperties);
}

QString RoutineInfo::ToString() const {
    return RecordText(u"RoutineInfo")(u"Schema", Schema)(u"Name", Name)(u"Kind", Kind)(u"Description", Description)(
               u"Created", Created)(u"Modified", Modified)(u"Definition", Definition)(u"IsSchemaBound", IsSchemaBound)(
               u"UsesAnsiNulls", UsesAnsiNulls)(u"UsesQuotedIdentifier", UsesQuotedIdentifier)(u"ExecuteAs", ExecuteAs)(
               u"ReturnType", ReturnType)(u"Parameters", Parameters)(u"Columns", Columns)(
               u"ExtendedProperties", ExtendedProperties)(u"FullName", FullName())(u"IsProcedure", IsProcedure())
        .Finish();
}

// ---- UserTypeInfo

QString UserTypeInfo::FullName() const { return Dotted(Schema, Name); }

size_t UserTypeInfo::Hash() const {
    return HashMembers(Schema, Name, IsTableType, BaseType, Nullable, Columns, Description);
}

QString UserTypeInfo::ToString() const {
    return RecordText(u"UserTypeInfo")(u"Schema", Schema)(u"Name", Name)(u"IsTableType", IsTableType)(
               u"BaseType", BaseType)(u"Nullable", Nullable)(u"Columns", Columns)(u"Description", Description)(
               u"FullName", FullName())
        .Finish();
}

// ---- SequenceInfo

QString SequenceInfo::FullName() const { return Dotted(Schema, Name); }

size_t SequenceInfo::Hash() const {
    return HashMembers(Schema, Name, Type, Start, Increment, Minimum, Maximum, IsCycling, Cache, Description);
}

QString SequenceInfo::ToString() const {
    return RecordText(u"SequenceInfo")(u"Schema", Schema)(u"Name", Name)(u"Type", Type)(u"Start", Start)(
               u"Increment", Increment)(u"Minimum", Minimum)(u"Maximum", Maximum)(u"IsCycling", IsCycling)(
               u"Cache", Cache)(u"Description", Description)(u"FullName", FullName())
        .Finish();
}

// ---- SynonymInfo

QString SynonymInfo::FullName() const { return Dotted(Schema, Name); }

size_t SynonymInfo::Hash() const { return HashMembers(Schema, Name, Target, Description); }

QString SynonymInfo::ToString() const {
    return RecordText(u"SynonymInfo")(u"Schema", Schema)(u"Name", Name)(u"Target", Target)(u"Description", Description)(
               u"FullName", FullName())
        .Finish();
}

// ---- PrincipalInfo

bool PrincipalInfo::IsRole() const { return Type.endsWith(u"_ROLE", Qt::CaseSensitive); }

size_t PrincipalInfo::Hash() const {
    return HashMembers(Name, Type, DefaultSchema, AuthenticationType, Created, MemberOf, Members, Description, Login);
}

QString PrincipalInfo::ToString() const {
    return RecordText(u"PrincipalInfo")(u"Name", Name)(u"Type", Type)(u"DefaultSchema", DefaultSchema)(
               u"AuthenticationType", AuthenticationType)(u"Created", Created)(u"MemberOf", MemberOf)(
               u"Members", Members)(u"Description", Description)(u"IsRole", IsRole())(u"Login", Login)
        .Finish();
}

// ---- PermissionInfo

size_t PermissionInfo::Hash() const { return HashMembers(Grantee, Permission, State, Class, Target, Column); }

QString PermissionInfo::ToString() const {
    return RecordText(u"PermissionInfo")(u"Grantee", Grantee)(u"Permission", Permission)(u"State", State)(
               u"Class", Class)(u"Target", Target)(u"Column", Column)
        .Finish();
}

// ---- DependencyInfo

QString DependencyInfo::ReferencedFullName() const {
    QStringList parts;
    for (const std::optional<QString>& part : {ReferencedServer, ReferencedDatabase, ReferencedSchema})
        if (part)
            parts.append(*part);
    parts.append(ReferencedName);
    return parts.join(u'.');
}

bool DependencyInfo::IsExternal() const { return ReferencedServer.has_value() || ReferencedDatabase.has_value(); }

size_t DependencyInfo::Hash() const {
    return HashMembers(Referencing, ReferencedServer, ReferencedDatabase, ReferencedSchema, ReferencedName,
                       ReferencedType);
}

QString DependencyInfo::ToString() const {
    return RecordText(u"DependencyInfo")(u"Referencing", Referencing)(u"ReferencedServer", ReferencedServer)(
               u"ReferencedDatabase", ReferencedDatabase)(u"ReferencedSchema", ReferencedSchema)(
               u"ReferencedName", ReferencedName)(u"ReferencedType", ReferencedType)(
               u"ReferencedFullName", ReferencedFullName())(u"IsExternal", IsExternal())
        .Finish();
}

// ---- DatabaseSchema

size_t DatabaseSchema::Hash() const {
    return HashMembers(Server, Database, Properties, Schemas, Tables, Views, Routines, Triggers, UserTypes, Sequences,
                       Synonyms, Principals, Permissions, Dependencies, ServerInfo);
}

QString DatabaseSchema::ToString() const {
    return RecordText(u"DatabaseSchema")(u"Server", Server)(u"Database", Database)(u"Properties", Properties)(
               u"Schemas", Schemas)(u"Tables", Tables)(u"Views", Views)(u"Routines", Routines)(u"Triggers", Triggers)(
               u"UserTypes", UserTypes)(u"Sequences", Sequences)(u"Synonyms", Synonyms)(u"Principals", Principals)(
               u"Permissions", Permissions)(u"Dependencies", Dependencies)(u"ServerInfo", ServerInfo)
        .Finish();
}

}  // namespace Vantrel::Sql::Schema
