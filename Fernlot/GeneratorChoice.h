#pragma once
// A generator picked for a column: the catalogue key, its settings and the
// reason shown to the user.

#include "Fernlot/ValueRule.h"

#include <QString>

#include <cstddef>
#include <functional>

namespace Vantrel::Fernlot {

struct GeneratorChoice {
    QString Generator;  // a catalogue key
    ValueRule Rule;
    QString Why;  // e.g. "A city, from the column's and the table's names"

    // "GeneratorChoice { Generator = city, Rule = ValueRule { ... }, Why = ... }"
    QString ToString() const;

    friend bool operator==(const GeneratorChoice&, const GeneratorChoice&) = default;
    size_t Hash() const;
};

inline size_t qHash(const GeneratorChoice& choice, size_t seed = 0) noexcept { return choice.Hash() ^ seed; }

}  // namespace Vantrel::Fernlot

template <>
struct std::hash<Vantrel::Fernlot::GeneratorChoice> {
    size_t operator()(const Vantrel::Fernlot::GeneratorChoice& choice) const noexcept { return choice.Hash(); }
};
