#pragma once
// One entry of the generator catalogue: its stable key, the label and group
// the user sees, and the kind of value it produces.

#include <QString>

#include <cstddef>
#include <functional>

namespace Vantrel::Fernlot {

enum class GeneratorOutput {
    Text = 0,
    Integer = 1,
    Decimal = 2,
    Boolean = 3,
    Date = 4,
    Time = 5,
    Guid = 6,
    Bytes = 7,
    Any = 8,
};

// The enumeration value's name ("Text", "Any"); the number for other values.
QString ToString(GeneratorOutput output);

struct GeneratorInfo {
    QString Key;
    QString Label;
    QString Group;
    GeneratorOutput Output = GeneratorOutput::Text;

    // "GeneratorInfo { Key = email, Label = Email, Group = Person, Output = Text }"
    QString ToString() const;

    friend bool operator==(const GeneratorInfo&, const GeneratorInfo&) = default;
    size_t Hash() const;
};

inline size_t qHash(const GeneratorInfo& info, size_t seed = 0) noexcept { return info.Hash() ^ seed; }

}  // namespace Vantrel::Fernlot

template <>
struct std::hash<Vantrel::Fernlot::GeneratorInfo> {
    size_t operator()(const Vantrel::Fernlot::GeneratorInfo& info) const noexcept { return info.Hash(); }
};
