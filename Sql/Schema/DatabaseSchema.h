#pragma once
// The root of the schema model: one database as one schema read found it.
// Every list keeps the server's order. The root offers no lookups: readers
// search its lists by FullName.

#include "Sql/Schema/ColumnInfo.h"
#include "Sql/Schema/ConstraintInfo.h"
#include "Sql/Schema/DatabaseProperties.h"
#include "Sql/Schema/ExtendedProperty.h"
#include "Sql/Schema/IndexInfo.h"
#include "Sql/Schema/ObjectInfo.h"
#include "Sql/Schema/SchemaRecord.h"
#include "Sql/Schema/SchemaTexts.h"
#include "Sql/Schema/SecurityInfo.h"
#include "Sql/Schema/ServerInfo.h"
#include "Sql/Schema/TableInfo.h"
#include "Sql/Schema/TriggerInfo.h"

#include <QString>

#include <optional>

namespace Vantrel::Sql::Schema {

// Members Server..Dependencies are given when built; ServerInfo is set by
// the schema reader on a copy and stays absent when the server query failed.
struct DatabaseSchema {
    QString Server;    // the data source the connection was opened with
    QString Database;  // the database's name as the server reports it
    DatabaseProperties Properties;
    List<SchemaInfo> Schemas;           // by name
    List<TableInfo> Tables;             // by schema, then name
    List<ViewInfo> Views;               // by schema, then name
    List<RoutineInfo> Routines;         // by schema, then name
    List<TriggerInfo> Triggers;         // database-level first, then on tables and views
    List<UserTypeInfo> UserTypes;       // by schema, then name
    List<SequenceInfo> Sequences;       // by schema, then name
    List<SynonymInfo> Synonyms;         // by schema, then name
    List<PrincipalInfo> Principals;     // by name
    List<PermissionInfo> Permissions;   // by grantee, class, target, permission
    List<DependencyInfo> Dependencies;  // by referencing object, then referenced name
    std::optional<Vantrel::Sql::Schema::ServerInfo> ServerInfo;

    static constexpr auto MemberList() {
        using R = DatabaseSchema;
        const std::tuple members{
            Platform::Member(u"Server", &R::Server),           Platform::Member(u"Database", &R::Database),
            Platform::Member(u"Properties", &R::Properties),   Platform::Member(u"Schemas", &R::Schemas),
            Platform::Member(u"Tables", &R::Tables),           Platform::Member(u"Views", &R::Views),
            Platform::Member(u"Routines", &R::Routines),       Platform::Member(u"Triggers", &R::Triggers),
            Platform::Member(u"UserTypes", &R::UserTypes),     Platform::Member(u"Sequences", &R::Sequences),
            Platform::Member(u"Synonyms", &R::Synonyms),       Platform::Member(u"Principals", &R::Principals),
            Platform::Member(u"Permissions", &R::Permissions), Platform::Member(u"Dependencies", &R::Dependencies),
            Platform::Member(u"ServerInfo", &R::ServerInfo),
        };
        return Platform::ListMembers(u"DatabaseSchema", members);
    }
    VANTREL_RECORD(DatabaseSchema)
};

}  // namespace Vantrel::Sql::Schema

VANTREL_SCHEMA_STD_HASH(DatabaseSchema)
