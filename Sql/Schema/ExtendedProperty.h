#pragma once
// An extended property of a schema object, other than "MS_Description" (which
// becomes the owner's Description).

#include "Sql/Schema/SchemaRecord.h"

#include <QString>

namespace Vantrel::Sql::Schema {

struct ExtendedProperty {
    QString Name;
    QString Value;  // the value as text, at most 4,000 characters; empty when NULL

    static constexpr auto MemberList() {
        using R = ExtendedProperty;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Value", &R::Value),
        };
        return Platform::ListMembers(u"ExtendedProperty", members);
    }
    VANTREL_RECORD(ExtendedProperty)
};

}  // namespace Vantrel::Sql::Schema

VANTREL_SCHEMA_STD_HASH(ExtendedProperty)
