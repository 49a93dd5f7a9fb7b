#pragma once
// Settings of a value generator for one column: number and date ranges and a
// fixed list of values, as the column-name rules fill them in.

#include "Platform/Types/DateTime.h"
#include "Platform/Types/Decimal.h"
#include "Platform/Types/RecordText.h"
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

    // "ValueRule { Min = 1, Max = 1000, From = , ... }": absent values print as
    // nothing and lists compactly, Values as "[F, M]".
    static constexpr auto MemberList() {
        using R = ValueRule;
        const std::tuple members{
            Platform::Member(u"Min", &R::Min),
            Platform::Member(u"Max", &R::Max),
            Platform::Member(u"From", &R::From),
            Platform::Member(u"To", &R::To),
            Platform::Member(u"Values", &R::Values),
            Platform::Member(u"Pattern", &R::Pattern),
            Platform::Member(u"NullPercent", &R::NullPercent),
            Platform::Member(u"Unique", &R::Unique),
            Platform::Member(u"Query", &R::Query),
            Platform::Member(u"File", &R::File),
            Platform::Member(u"FileColumn", &R::FileColumn),
        };
        return Platform::ListMembers(u"ValueRule", Platform::ListStyle::Compact, members);
    }
    VANTREL_RECORD(ValueRule)
};

}  // namespace Vantrel::Fernlot

VANTREL_RECORD_STD_HASH(Vantrel::Fernlot::ValueRule)
