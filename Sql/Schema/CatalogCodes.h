#pragma once
// Codes of SQL Server's catalog that the schema reader meets in the rows of
// its catalog batch, and the batch's result sets themselves.

#include <QStringView>

#include <cstdint>

namespace Vantrel::Sql::Schema {

// The catalog batch's result sets, in the order the batch returns them.
enum class CatalogSet : int {
    Database = 0,
    Files = 1,
    Schemas = 2,
    Tables = 3,
    Columns = 4,
    Indexes = 5,
    IndexColumns = 6,
    ForeignKeys = 7,
    ForeignKeyColumns = 8,
    CheckConstraints = 9,
    EdgeConstraints = 10,
    Modules = 11,
    ModuleColumns = 12,
    Parameters = 13,
    Triggers = 14,
    UserTypes = 15,
    Sequences = 16,
    Synonyms = 17,
    Principals = 18,
    RoleMembers = 19,
    Permissions = 20,
    Dependencies = 21,
    ExtendedProperties = 22,
    Spaces = 23,
};

inline constexpr int CatalogSetCount = 24;

// What a result set holds, as failures name it ("table columns").
QStringView CatalogSetName(CatalogSet set);

// sys.extended_properties.class: what a property belongs to. The major id
// names the owner; the minor id is a column's or parameter's id, else 0.
enum class PropertyClass : uint8_t {
    Database = 0,
    ObjectOrColumn = 1,  // an object (minor id 0) or one of its columns
    Parameter = 2,       // a routine's parameter
    Schema = 3,
    DatabasePrincipal = 4,
    Type = 6,
};

// sys.parameters.parameter_id of a scalar function's return value; its
// parameters are numbered from 1.
inline constexpr int32_t ReturnValueParameter = 0;

// sys.objects.type_desc of a view; the other modules are routines.
inline constexpr QStringView ViewTypeDescription = u"VIEW";

}  // namespace Vantrel::Sql::Schema
