// Hashes of the choice and plan records, consistent with their equality:
// members in declaration order, collections by identity.

#include "Veilwork/ScrambleOptions.h"
#include "Veilwork/ScramblePlan.h"

#include <QHashFunctions>

#include <functional>
#include <type_traits>
#include <variant>

namespace Vantrel::Veilwork {

namespace {

void Combine(size_t& seed, size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

size_t HashOf(const QString& value) { return qHash(value); }
size_t HashOf(bool value) { return value ? 1 : 0; }
size_t HashOf(int32_t value) { return std::hash<int32_t>{}(value); }
size_t HashOf(ScrambleRule value) { return std::hash<int>{}(static_cast<int>(value)); }

template <class T>
size_t HashOf(const std::optional<T>& value) {
    if (!value)
        return 0x5bd1e995u;
    size_t seed = 1;
    Combine(seed, HashOf(*value));
    return seed;
}

template <class T>
size_t HashOf(const NameMap<T>& map) {
    return std::hash<const void*>{}(&map.Entries());
}

template <class T>
size_t HashOf(const Platform::SharedList<T>& list) {
    return std::hash<const void*>{}(&list.Items());
}

// Values hash as they compare: numbers, texts, dates and GUIDs by value.
size_t HashOf(const Platform::RowValue& value) {
    size_t seed = value.index();
    Combine(seed, std::visit(
                      [](const auto& v) -> size_t {
                          using T = std::decay_t<decltype(v)>;
                          if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, Platform::DbNull>)
                              return 0;
                          else if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QByteArray>)
                              return qHash(v);
                          else if constexpr (std::is_same_v<T, Platform::Decimal>)
                              return v.Hash();
                          else if constexpr (std::is_same_v<T, Platform::DateTime> || std::is_same_v<T, Platform::TimeSpan>)
                              return std::hash<int64_t>{}(v.Ticks());
                          else if constexpr (std::is_same_v<T, Platform::DateTimeOffset>)
                              return std::hash<int64_t>{}(v.UtcDateTime().Ticks());
                          else if constexpr (std::is_same_v<T, Platform::Guid>)
                              return qHashBits(v.Bytes().data(), v.Bytes().size());
                          else if constexpr (std::is_floating_point_v<T>)
                              return v == 0 ? 0 : std::hash<T>{}(v);  // 0.0 and -0.0 are equal
                          else
                              return std::hash<T>{}(v);
                      },
                      value));
    return seed;
}

template <class R>
    requires requires(const R& r) { r.Hash(); }
size_t HashOf(const R& record) {
    return record.Hash();
}

template <class... Members>
size_t HashMembers(const Members&... members) {
    size_t seed = 0;
    (Combine(seed, HashOf(members)), ...);
    return seed;
}

}  // namespace

size_t ColumnScramble::Hash() const { return HashMembers(Rule, Generator, Value, Keep, Percent, Days); }
size_t TableScramble::Hash() const { return HashMembers(Columns); }
size_t ScrambleOptions::Hash() const { return HashMembers(Tables, Seed, Locale, BatchSize, FireTriggers); }
size_t ColumnPlan::Hash() const {
    return HashMembers(Column, Type, Rule, Why, Generator, Value, Keep, Percent, Days, Chosen, Locked, Unique);
}
size_t TablePlan::Hash() const { return HashMembers(Table, Key, Columns, Notes); }
size_t SkippedTable::Hash() const { return HashMembers(Table, Why); }
size_t ScramblePlan::Hash() const { return HashMembers(Tables, Skipped, Suggested, Problems); }
size_t ScrambleChoice::Hash() const { return HashMembers(Rule, Generator, Why, Keep); }

}  // namespace Vantrel::Veilwork
