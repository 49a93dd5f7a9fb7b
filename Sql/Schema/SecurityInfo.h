#pragma once
// Database principals, permissions and the references between objects.

#include "Sql/Schema/SchemaRecord.h"

#include "Platform/Types/DateTime.h"

#include <QString>

#include <optional>

namespace Vantrel::Sql::Schema {

// A database user or role. Login is filled in afterwards; it stays absent on
// Azure SQL Database and when no server login maps to the principal.
struct PrincipalInfo {
    QString Name;
    QString Type;  // SQL_USER, WINDOWS_GROUP, EXTERNAL_USER, DATABASE_ROLE, APPLICATION_ROLE...
    std::optional<QString> DefaultSchema;
    std::optional<QString> AuthenticationType;
    Platform::DateTime Created;
    List<QString> MemberOf;  // roles this principal belongs to, fixed roles included
    List<QString> Members;   // a role's members; empty for a user
    std::optional<QString> Description;
    std::optional<QString> Login;

    // Type ends with "_ROLE" (case-sensitive).
    bool IsRole() const;

    static constexpr auto MemberList() {
        using R = PrincipalInfo;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Type", &R::Type),
            Platform::Member(u"DefaultSchema", &R::DefaultSchema),
            Platform::Member(u"AuthenticationType", &R::AuthenticationType),
            Platform::Member(u"Created", &R::Created),
            Platform::Member(u"MemberOf", &R::MemberOf),
            Platform::Member(u"Members", &R::Members),
            Platform::Member(u"Description", &R::Description),
            Platform::Computed(u"IsRole", &R::IsRole),
            Platform::Member(u"Login", &R::Login),
        };
        return Platform::ListMembers(u"PrincipalInfo", members);
    }
    VANTREL_RECORD(PrincipalInfo)
};

struct PermissionInfo {
    QString Grantee;
    QString Permission;  // e.g. SELECT
    QString State;       // GRANT, DENY or GRANT_WITH_GRANT_OPTION
    QString Class;       // DATABASE, OBJECT_OR_COLUMN or SCHEMA
    // schema.name of an object, the schema's name for a schema permission,
    // absent for a database permission.
    std::optional<QString> Target;
    std::optional<QString> Column;  // the column of a column permission

    static constexpr auto MemberList() {
        using R = PermissionInfo;
        const std::tuple members{
            Platform::Member(u"Grantee", &R::Grantee), Platform::Member(u"Permission", &R::Permission),
            Platform::Member(u"State", &R::State),     Platform::Member(u"Class", &R::Class),
            Platform::Member(u"Target", &R::Target),   Platform::Member(u"Column", &R::Column),
        };
        return Platform::ListMembers(u"PermissionInfo", members);
    }
    VANTREL_RECORD(PermissionInfo)
};

// A reference, found in an object's SQL source, to another object or to a
// user-defined type.
struct DependencyInfo {
    QString Referencing;  // schema.name of the referencing object
    std::optional<QString> ReferencedServer;
    std::optional<QString> ReferencedDatabase;
    std::optional<QString> ReferencedSchema;
    QString ReferencedName;
    std::optional<QString> ReferencedType;  // object type text, "TYPE", or absent when unresolved

    // The present parts of server, database, schema and name, in this order,
    // joined with "." (an empty part still takes its place).
    QString ReferencedFullName() const;
    // ReferencedServer or ReferencedDatabase is present.
    bool IsExternal() const;

    static constexpr auto MemberList() {
        using R = DependencyInfo;
        const std::tuple members{
            Platform::Member(u"Referencing", &R::Referencing),
            Platform::Member(u"ReferencedServer", &R::ReferencedServer),
            Platform::Member(u"ReferencedDatabase", &R::ReferencedDatabase),
            Platform::Member(u"ReferencedSchema", &R::ReferencedSchema),
            Platform::Member(u"ReferencedName", &R::ReferencedName),
            Platform::Member(u"ReferencedType", &R::ReferencedType),
            Platform::Computed(u"ReferencedFullName", &R::ReferencedFullName),
            Platform::Computed(u"IsExternal", &R::IsExternal),
        };
        return Platform::ListMembers(u"DependencyInfo", members);
    }
    VANTREL_RECORD(DependencyInfo)
};

}  // namespace Vantrel::Sql::Schema

VANTREL_SCHEMA_STD_HASH(PrincipalInfo)
VANTREL_SCHEMA_STD_HASH(PermissionInfo)
VANTREL_SCHEMA_STD_HASH(DependencyInfo)
