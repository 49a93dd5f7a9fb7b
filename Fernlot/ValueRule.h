#pragma once
// Settings of a value generator for one column: number and date ranges and a
// fixed list of values, as the column-name rules fill them in.

#include "Platform/Types/DateTime.h"
#include "Platform/Types/Decimal.h"
#include "Platform/Types/SharedList.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace Vantrel::Fernlot {

struct ValueRule {
    std::optional<Platform::Decimal> Min;
    std::optional<Platform::Decimal> Max;
    std::optional<Platform::DateTime> From;
    std::optional<Platform::DateTime> To;
    // Compared by identity; every default rule shares one empty list, so
    // default rules compare equal.
    Platform::SharedList<QString> Values = EmptyValues();
    QString Pattern;
    int32_t NullPercent = 0;
    bool Unique = false;
    QString Query;
    QString File;
    QString FileColumn;

    // The one empty list that default rules share.
    static const Platform::SharedList<QString>& EmptyValues();

    // "ValueRule { Min = 1, Max = 1000, From = , ... }"; absent values print as
    // nothing and Values as "[F, M]".
    QString ToString() const;

    friend bool operator==(const ValueRule&, const ValueRule&) = default;
    size_t Hash() const;
};

inline size_t qHash(const ValueRule& rule, size_t seed = 0) noexcept { return rule.Hash() ^ seed; }

}  // namespace Vantrel::Fernlot

template <>
struct std::hash<Vantrel::Fernlot::ValueRule> {
    size_t operator()(const Vantrel::Fernlot::ValueRule& rule) const noexcept { return rule.Hash(); }
};
