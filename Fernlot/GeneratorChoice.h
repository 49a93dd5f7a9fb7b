#pragma once
// A generator picked for a column: the catalogue key, its settings and the
// reason shown to the user.

#include "Fernlot/ValueRule.h"
#include "Platform/Types/RecordText.h"

#include <QString>

#include <cstddef>
#include <functional>

namespace Vantrel::Fernlot {

struct GeneratorChoice {
    QString Generator;  // a catalogue key
    ValueRule Rule;
    QString Why;  // e.g. "A city, from the column's and the table's names"

    // "GeneratorChoice { Generator = city, Rule = ValueRule { ... }, Why = ... }"
    static constexpr auto MemberList() {
        using R = GeneratorChoice;
        const std::tuple members{
            Platform::Member(u"Generator", &R::Generator),
            Platform::Member(u"Rule", &R::Rule),
            Platform::Member(u"Why", &R::Why),
        };
        return Platform::ListMembers(u"GeneratorChoice", members);
    }
    VANTREL_RECORD(GeneratorChoice)
};

}  // namespace Vantrel::Fernlot

VANTREL_RECORD_STD_HASH(Vantrel::Fernlot::GeneratorChoice)
