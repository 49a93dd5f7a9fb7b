#pragma once
// A column of a table, view, table-valued function or table type.

#include "Sql/Schema/ExtendedProperty.h"
#include "Sql/Schema/SchemaRecord.h"
#include "Sql/Schema/SharedOptional.h"

#include <QString>

#include <optional>

namespace Vantrel::Sql::Schema {

// The Always Encrypted key a column is encrypted with.
struct ColumnEncryption {
    QString KeyName;
    QString Type;       // DETERMINISTIC or RANDOMIZED; empty when the server gives none
    QString Algorithm;  // empty when the server gives none

    static constexpr auto MemberList() {
        using R = ColumnEncryption;
        const std::tuple members{
            Platform::Member(u"KeyName", &R::KeyName),
            Platform::Member(u"Type", &R::Type),
            Platform::Member(u"Algorithm", &R::Algorithm),
        };
        return Platform::ListMembers(u"ColumnEncryption", members);
    }
    VANTREL_RECORD(ColumnEncryption)
};

// Members Name..ExtendedProperties are given when the column is built; the
// members after them are filled in by the catalog assembly and default to
// absent. Columns of views, table-valued functions and table types carry only
// Name, Type, Nullable, IsIdentity, Collation, Description and
// ExtendedProperties.
//
// A schema holds columns by the hundred thousand, most of whose optional
// members are absent: they are SharedOptional, one pointer each (read them as
// std::optional).
struct ColumnInfo {
    QString Name;
    QString Type;  // formatted type text, e.g. nvarchar(50), decimal(18,2), dbo.Phone
    bool Nullable = false;
    bool IsIdentity = false;
    SharedOptional<QString> IdentitySeed;       // decimal text
    SharedOptional<QString> IdentityIncrement;  // decimal text
    SharedOptional<QString> Computed;           // definition of a computed column
    bool IsPersisted = false;
    SharedOptional<QString> DefaultName;
    SharedOptional<QString> Default;  // the default's definition as the server keeps it
    SharedOptional<QString> Collation;
    bool IsRowGuid = false;
    bool IsSparse = false;
    SharedOptional<QString> Description;
    List<ExtendedProperty> ExtendedProperties;
    SharedOptional<QString> MaskingFunction;  // e.g. email()
    SharedOptional<ColumnEncryption> Encryption;
    // For an alias-type column the base system type with the column's own
    // length, precision and scale; otherwise the same text as Type. Absent for
    // columns of views, functions and table types: read Type then.
    SharedOptional<QString> BaseType;
    SharedOptional<QString> GeneratedAlways;  // e.g. AS_ROW_START; absent when not generated

    static constexpr auto MemberList() {
        using R = ColumnInfo;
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
            Platform::Member(u"Description", &R::Description),
            Platform::Member(u"ExtendedProperties", &R::ExtendedProperties),
            Platform::Member(u"MaskingFunction", &R::MaskingFunction),
            Platform::Member(u"Encryption", &R::Encryption),
            Platform::Member(u"BaseType", &R::BaseType),
            Platform::Member(u"GeneratedAlways", &R::GeneratedAlways),
        };
        return Platform::ListMembers(u"ColumnInfo", members);
    }
    VANTREL_RECORD(ColumnInfo)
};

}  // namespace Vantrel::Sql::Schema

VANTREL_SCHEMA_STD_HASH(ColumnEncryption)
VANTREL_SCHEMA_STD_HASH(ColumnInfo)
