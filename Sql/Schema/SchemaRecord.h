#pragma once
// What every record of the schema model shares. Each record lists its members
// once (Platform/Types/RecordText.h); its equality, hash, text form and the
// hooks that let it key std::unordered_* and QHash containers follow from
// that list.
//
// Each record is a plain struct whose members are filled once when it is
// built and never changed afterwards; the whole model is then read, without
// locks, from any thread. Equality is member by member in declaration order,
// texts ordinal and case-sensitive, while list members compare by identity
// (see Platform::SharedList), so a record equals its copies but not a twin
// built by another schema read.

#include "Platform/Types/RecordText.h"
#include "Platform/Types/SharedList.h"

#include <QString>

namespace Vantrel::Sql::Schema {

template <class T>
using List = Platform::SharedList<T>;

namespace Detail {

// The full name of a schema-scoped object: schema, "." and name.
inline QString Dotted(const QString& schema, const QString& name) { return schema + u'.' + name; }

}  // namespace Detail

}  // namespace Vantrel::Sql::Schema

// std::hash for a record type of the model; used once per record after its namespace closes.
#define VANTREL_SCHEMA_STD_HASH(Type) VANTREL_RECORD_STD_HASH(Vantrel::Sql::Schema::Type)
