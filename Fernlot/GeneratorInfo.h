#pragma once
// One entry of the generator catalogue: its stable key, the label and group
// the user sees, and the kind of value it produces.

#include "Platform/Types/RecordText.h"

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
    static constexpr auto MemberList() {
        using R = GeneratorInfo;
        const std::tuple members{
            Platform::Member(u"Key", &R::Key),
            Platform::Member(u"Label", &R::Label),
            Platform::Member(u"Group", &R::Group),
            Platform::Member(u"Output", &R::Output),
        };
        return Platform::ListMembers(u"GeneratorInfo", members);
    }
    VANTREL_RECORD(GeneratorInfo)
};

}  // namespace Vantrel::Fernlot

VANTREL_RECORD_STD_HASH(Vantrel::Fernlot::GeneratorInfo)
