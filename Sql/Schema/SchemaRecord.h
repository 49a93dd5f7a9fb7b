#pragma once
// What every record of the schema model shares: hashing that agrees with the
// records' equality (texts by value, lists by identity) and the hooks that let
// the records serve as keys of std::unordered_* and QHash containers.
//
// Each record is a plain struct whose members are filled once when it is
// built and never changed afterwards; the whole model is then read, without
// locks, from any thread. Equality is member by member in declaration order,
// texts ordinal and case-sensitive, while list members compare by identity
// (see Platform::SharedList), so a record equals its copies but not a twin
// built by another schema read.

#include "Platform/Types/DateTime.h"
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

inline void HashCombine(size_t& seed, size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

inline size_t HashOf(const QString& value) { return qHash(value); }
inline size_t HashOf(bool value) { return value ? 1u : 0u; }
inline size_t HashOf(int32_t value) { return std::hash<int32_t>{}(value); }
inline size_t HashOf(int64_t value) { return std::hash<int64_t>{}(value); }
inline size_t HashOf(const Platform::DateTime& value) { return std::hash<int64_t>{}(value.Ticks()); }

template <class E>
    requires std::is_enum_v<E>
size_t HashOf(E value) {
    return std::hash<std::underlying_type_t<E>>{}(static_cast<std::underlying_type_t<E>>(value));
}

// Lists hash by identity, as they compare: copies of one list share the same
// vector, so its address stands for the list.
template <class T>
size_t HashOf(const Platform::SharedList<T>& value) {
    return std::hash<const void*>{}(static_cast<const void*>(&value.Items()));
}

template <class R>
    requires requires(const R& r) { { r.Hash() } -> std::same_as<size_t>; }
size_t HashOf(const R& value) {
    return value.Hash();
}

template <class T>
size_t HashOf(const std::optional<T>& value) {
    if (!value) return 0x5bd1e995u;  // absent differs from any present value as often as possible
    size_t seed = 1;
    HashCombine(seed, HashOf(*value));
    return seed;
}

// The hash of a record: its stored members' hashes combined in order.
template <class... Members>
size_t HashMembers(const Members&... members) {
    size_t seed = 0;
    (HashCombine(seed, HashOf(members)), ...);
    return seed;
}

}  // namespace Detail

// QHash support for every record of the model (found by argument-dependent lookup).
template <class R>
    requires requires(const R& r) { { r.Hash() } -> std::same_as<size_t>; }
size_t qHash(const R& record, size_t seed = 0) noexcept {
    return qHashMulti(seed, record.Hash());
}

}  // namespace Vantrel::Sql::Schema

// std::hash for a record type of the model; used once per record after its namespace closes.
#define VANTREL_SCHEMA_STD_HASH(Type)                                                        \
    template <>                                                                              \
    struct std::hash<Vantrel::Sql::Schema::Type> {                                           \
        size_t operator()(const Vantrel::Sql::Schema::Type& record) const noexcept {         \
            return record.Hash();                                                            \
        }                                                                                    \
    };
