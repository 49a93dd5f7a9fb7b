#pragma once
// An extended property of a schema object, other than "MS_Description" (which
// becomes the owner's Description).

#include "Sql/Schema/SchemaRecord.h"

#include <QString>

namespace Vantrel::Sql::Schema {

struct ExtendedProperty {
    QString Name;
    QString Value;  // the value as text, at most 4,000 characters; empty when NULL

    bool operator==(const ExtendedProperty&) const = default;
    size_t Hash() const;
    QString ToString() const;
};

}  // namespace Vantrel::Sql::Schema

VANTREL_SCHEMA_STD_HASH(ExtendedProperty)
