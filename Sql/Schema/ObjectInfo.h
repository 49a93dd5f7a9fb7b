#pragma once
// Schemas and the database objects that are not tables: views, routines and
// their parameters, user-defined types, sequences and synonyms.

#include "Sql/Schema/ColumnInfo.h"
#include "Sql/Schema/ExtendedProperty.h"
#include "Sql/Schema/SchemaRecord.h"

#include "Platform/Types/DateTime.h"

#include <QString>

#include <optional>

namespace Vantrel::Sql::Schema {

// dbo and the user schemas.
struct SchemaInfo {
    QString Name;
    QString Owner;  // the owning principal's name
    std::optional<QString> Description;
    List<ExtendedProperty> ExtendedProperties;

    static constexpr auto MemberList() {
        using R = SchemaInfo;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Owner", &R::Owner),
            Platform::Member(u"Description", &R::Description),
            Platform::Member(u"ExtendedProperties", &R::ExtendedProperties),
        };
        return Platform::ListMembers(u"SchemaInfo", members);
    }
    VANTREL_RECORD(SchemaInfo)
};

struct ViewInfo {
    QString Schema;
    QString Name;
    std::optional<QString> Description;
    Platform::DateTime Created;
    Platform::DateTime Modified;
    std::optional<QString> Definition;  // trimmed source; absent for an encrypted view
    bool IsSchemaBound = false;
    bool UsesAnsiNulls = false;
    bool UsesQuotedIdentifier = false;
    List<ColumnInfo> Columns;  // in column order, with the reduced module-column members
    List<ExtendedProperty> ExtendedProperties;

    QString FullName() const;  // Schema + "." + Name
    bool IsEncrypted() const;  // Definition is absent

    static constexpr auto MemberList() {
        using R = ViewInfo;
        const std::tuple members{
            Platform::Member(u"Schema", &R::Schema),
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Description", &R::Description),
            Platform::Member(u"Created", &R::Created),
            Platform::Member(u"Modified", &R::Modified),
            Platform::Member(u"Definition", &R::Definition),
            Platform::Member(u"IsSchemaBound", &R::IsSchemaBound),
            Platform::Member(u"UsesAnsiNulls", &R::UsesAnsiNulls),
            Platform::Member(u"UsesQuotedIdentifier", &R::UsesQuotedIdentifier),
            Platform::Member(u"Columns", &R::Columns),
            Platform::Member(u"ExtendedProperties", &R::ExtendedProperties),
            Platform::Computed(u"FullName", &R::FullName),
            Platform::Computed(u"IsEncrypted", &R::IsEncrypted),
        };
        return Platform::ListMembers(u"ViewInfo", members);
    }
    VANTREL_RECORD(ViewInfo)
};

// A parameter of a routine.
struct ParameterInfo {
    QString Name;  // as the server names it, with the leading "@"
    QString Type;  // formatted type text
    bool IsOutput = false;
    bool IsReadOnly = false;  // a read-only table-valued parameter
    std::optional<QString> Description;

    static constexpr auto MemberList() {
        using R = ParameterInfo;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Type", &R::Type),
            Platform::Member(u"IsOutput", &R::IsOutput),
            Platform::Member(u"IsReadOnly", &R::IsReadOnly),
            Platform::Member(u"Description", &R::Description),
        };
        return Platform::ListMembers(u"ParameterInfo", members);
    }
    VANTREL_RECORD(ParameterInfo)
};

// A stored procedure or function (never a view).
struct RoutineInfo {
    QString Schema;
    QString Name;
    // SQL_STORED_PROCEDURE, CLR_STORED_PROCEDURE, SQL_SCALAR_FUNCTION,
    // SQL_INLINE_TABLE_VALUED_FUNCTION, SQL_TABLE_VALUED_FUNCTION,
    // CLR_SCALAR_FUNCTION, CLR_TABLE_VALUED_FUNCTION or AGGREGATE_FUNCTION.
    QString Kind;
    std::optional<QString> Description;
    Platform::DateTime Created;
    Platform::DateTime Modified;
    std::optional<QString> Definition;  // trimmed source; absent when encrypted or in an assembly
    bool IsSchemaBound = false;         // false without a source module
    bool UsesAnsiNulls = false;
    bool UsesQuotedIdentifier = false;
    std::optional<QString> ExecuteAs;   // "OWNER", a user's name, or absent (runs as caller)
    std::optional<QString> ReturnType;  // type text of parameter 0 (a scalar function's result)
    List<ParameterInfo> Parameters;     // numbered 1 and up, in order
    List<ColumnInfo> Columns;           // result columns of a table-valued function
    List<ExtendedProperty> ExtendedProperties;

    QString FullName() const;  // Schema + "." + Name
    bool IsProcedure() const;  // Kind contains "PROCEDURE" (case-sensitive)

    static constexpr auto MemberList() {
        using R = RoutineInfo;
        const std::tuple members{
            Platform::Member(u"Schema", &R::Schema),
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Kind", &R::Kind),
            Platform::Member(u"Description", &R::Description),
            Platform::Member(u"Created", &R::Created),
            Platform::Member(u"Modified", &R::Modified),
            Platform::Member(u"Definition", &R::Definition),
            Platform::Member(u"IsSchemaBound", &R::IsSchemaBound),
            Platform::Member(u"UsesAnsiNulls", &R::UsesAnsiNulls),
            Platform::Member(u"UsesQuotedIdentifier", &R::UsesQuotedIdentifier),
            Platform::Member(u"ExecuteAs", &R::ExecuteAs),
            Platform::Member(u"ReturnType", &R::ReturnType),
            Platform::Member(u"Parameters", &R::Parameters),
            Platform::Member(u"Columns", &R::Columns),
            Platform::Member(u"ExtendedProperties", &R::ExtendedProperties),
            Platform::Computed(u"FullName", &R::FullName),
            Platform::Computed(u"IsProcedure", &R::IsProcedure),
        };
        return Platform::ListMembers(u"RoutineInfo", members);
    }
    VANTREL_RECORD(RoutineInfo)
};

// An alias type or a table type.
struct UserTypeInfo {
    QString Schema;
    QString Name;
    bool IsTableType = false;
    std::optional<QString> BaseType;  // an alias type's system type with length, precision, scale
    bool Nullable = false;
    List<ColumnInfo> Columns;  // a table type's columns; empty for an alias type
    std::optional<QString> Description;

    QString FullName() const;  // Schema + "." + Name

    static constexpr auto MemberList() {
        using R = UserTypeInfo;
        const std::tuple members{
            Platform::Member(u"Schema", &R::Schema),           Platform::Member(u"Name", &R::Name),
            Platform::Member(u"IsTableType", &R::IsTableType), Platform::Member(u"BaseType", &R::BaseType),
            Platform::Member(u"Nullable", &R::Nullable),       Platform::Member(u"Columns", &R::Columns),
            Platform::Member(u"Description", &R::Description), Platform::Computed(u"FullName", &R::FullName),
        };
        return Platform::ListMembers(u"UserTypeInfo", members);
    }
    VANTREL_RECORD(UserTypeInfo)
};

struct SequenceInfo {
    QString Schema;
    QString Name;
    QString Type;       // the sequence's type name
    QString Start;      // decimal text
    QString Increment;  // decimal text
    QString Minimum;    // decimal text
    QString Maximum;    // decimal text
    bool IsCycling = false;
    // "NO CACHE", the cache size as decimal text, or absent for the server's default size.
    std::optional<QString> Cache;
    std::optional<QString> Description;

    QString FullName() const;  // Schema + "." + Name

    static constexpr auto MemberList() {
        using R = SequenceInfo;
        const std::tuple members{
            Platform::Member(u"Schema", &R::Schema),       Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Type", &R::Type),           Platform::Member(u"Start", &R::Start),
            Platform::Member(u"Increment", &R::Increment), Platform::Member(u"Minimum", &R::Minimum),
            Platform::Member(u"Maximum", &R::Maximum),     Platform::Member(u"IsCycling", &R::IsCycling),
            Platform::Member(u"Cache", &R::Cache),         Platform::Member(u"Description", &R::Description),
            Platform::Computed(u"FullName", &R::FullName),
        };
        return Platform::ListMembers(u"SequenceInfo", members);
    }
    VANTREL_RECORD(SequenceInfo)
};

struct SynonymInfo {
    QString Schema;
    QString Name;
    QString Target;  // the base object's name as the synonym was written
    std::optional<QString> Description;

    QString FullName() const;  // Schema + "." + Name

    static constexpr auto MemberList() {
        using R = SynonymInfo;
        const std::tuple members{
            Platform::Member(u"Schema", &R::Schema),       Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Target", &R::Target),       Platform::Member(u"Description", &R::Description),
            Platform::Computed(u"FullName", &R::FullName),
        };
        return Platform::ListMembers(u"SynonymInfo", members);
    }
    VANTREL_RECORD(SynonymInfo)
};

}  // namespace Vantrel::Sql::Schema

VANTREL_SCHEMA_STD_HASH(SchemaInfo)
VANTREL_SCHEMA_STD_HASH(ViewInfo)
VANTREL_SCHEMA_STD_HASH(ParameterInfo)
VANTREL_SCHEMA_STD_HASH(RoutineInfo)
VANTREL_SCHEMA_STD_HASH(UserTypeInfo)
VANTREL_SCHEMA_STD_HASH(SequenceInfo)
VANTREL_SCHEMA_STD_HASH(SynonymInfo)
