#pragma once
// What every record of the schema model shares: the hooks that let the records
// serve as keys of std::unordered_* and QHash containers. Their hashes and
// text forms are built with Platform/Types/RecordText.h.
//
// Each record is a plain struct whose members are filled once when it is
// built and never changed afterwards; the whole model is then read, without
// locks, from any thread. Equality is member by member in declaration order,
// texts ordinal and case-sensitive, while list members compare by identity
// (see Platform::SharedList), so a record equals its copies but not a twin
// built by another schema read.

#include "Platform/Types/SharedList.h"

#include <QHashFunctions>
#include <QString>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace Vantrel::Sql::Schema {

template <class T>
using List = Platform::SharedList<T>;

namespace Detail {

// The full name of a schema-scoped object: schema, "." and name.
inline QString Dotted(const QString& schema, const QString& name) { return schema + u'.' + name; }

}  // namespace Detail

// QHash support for every record of the model (found by argument-dependent lookup).
template <class R>
requires requires(const R& r) {
    { r.Hash() } -> std::same_as<size_t>;
}
size_t qHash(const R& record, size_t seed = 0) noexcept { return qHashMulti(seed, record.Hash()); }

}  // namespace Vantrel::Sql::Schema

// std::hash for a record type of the model; used once per record after its namespace closes.
#define VANTREL_SCHEMA_STD_HASH(Type)                                                                        \
    template <>                                                                                              \
    struct std::hash<Vantrel::Sql::Schema::Type> {                                                           \
        size_t operator()(const Vantrel::Sql::Schema::Type& record) const noexcept { return record.Hash(); } \
    };
