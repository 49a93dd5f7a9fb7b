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

    bool operator==(const SchemaInfo&) const = default;
    size_t Hash() const;
    QString ToString() const;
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

    bool operator==(const ViewInfo&) const = default;
    size_t Hash() const;
    QString ToString() const;
};

// A parameter of a routine.
struct ParameterInfo {
    QString Name;  // as the server names it, with the leading "@"
    QString Type;  // formatted type text
    bool IsOutput = false;
    bool IsReadOnly = false;  // a read-only table-valued parameter
    std::optional<QString> Description;

    bool operator==(const ParameterInfo&) const = default;
    size_t Hash() const;
    QString ToString() const;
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

    bool operator==(const RoutineInfo&) const = default;
    size_t Hash() const;
    QString ToString() const;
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

    bool operator==(const UserTypeInfo&) const = default;
    size_t Hash() const;
    QString ToString() const;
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

    bool operator==(const SequenceInfo&) const = default;
    size_t Hash() const;
    QString ToString() const;
};

struct SynonymInfo {
    QString Schema;
    QString Name;
    QString Target;  // the base object's name as the synonym was written
    std::optional<QString> Description;

    QString FullName() const;  // Schema + "." + Name

    bool operator==(const SynonymInfo&) const = default;
    size_t Hash() const;
    QString ToString() const;
};

}  // namespace Vantrel::Sql::Schema

VANTREL_SCHEMA_STD_HASH(SchemaInfo)
VANTREL_SCHEMA_STD_HASH(ViewInfo)
VANTREL_SCHEMA_STD_HASH(ParameterInfo)
VANTREL_SCHEMA_STD_HASH(RoutineInfo)
VANTREL_SCHEMA_STD_HASH(UserTypeInfo)
VANTREL_SCHEMA_STD_HASH(SequenceInfo)
VANTREL_SCHEMA_STD_HASH(SynonymInfo)
