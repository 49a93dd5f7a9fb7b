#pragma once
// The user's scramble choices for one database: the ticked tables, the rule
// set for some of their columns, the seed, the locale, the batch size and the
// trigger switch. Immutable records; a change is a copy with members replaced.
// Equality, hash and text form follow from each record's member list: maps
// compare and hash by identity and print as "[name: value, ...]".

#include "Platform/Types/RecordText.h"
#include "Veilwork/NameMap.h"
#include "Veilwork/ScrambleRule.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>

namespace Vantrel::Veilwork {

struct ColumnScramble {
    ScrambleRule Rule = ScrambleRule::Keep;
    // Catalogue key of the generator for Fake; absent or blank: the
    // column-name rules pick one.
    std::optional<QString> Generator;
    // The text Fixed writes, converted to the column's type by the planner.
    std::optional<QString> Value;
    // Mask: characters at the end left as they are (absent: 4).
    std::optional<int32_t> Keep;
    // Noise: the largest move in hundredths of the value, 1..100 (absent: 10).
    std::optional<int32_t> Percent;
    // DateShift: the largest move in days, 1 or more (absent: 365).
    std::optional<int32_t> Days;

    static constexpr auto MemberList() {
        using R = ColumnScramble;
        const std::tuple members{
            Platform::Member(u"Rule", &R::Rule),       Platform::Member(u"Generator", &R::Generator),
            Platform::Member(u"Value", &R::Value),     Platform::Member(u"Keep", &R::Keep),
            Platform::Member(u"Percent", &R::Percent), Platform::Member(u"Days", &R::Days),
        };
        return Platform::ListMembers(u"ColumnScramble", Platform::ListStyle::Compact, members);
    }
    VANTREL_RECORD(ColumnScramble)
};

struct TableScramble {
    // Only columns whose rule the user set; the others get the automatic rule.
    NameMap<ColumnScramble> Columns;

    static constexpr auto MemberList() {
        using R = TableScramble;
        const std::tuple members{Platform::Member(u"Columns", &R::Columns)};
        return Platform::ListMembers(u"TableScramble", Platform::ListStyle::Compact, members);
    }
    VANTREL_RECORD(TableScramble)
};

struct ScrambleOptions {
    // Full name (schema.name) of each ticked table; an absent value counts as
    // a TableScramble without column choices.
    NameMap<std::optional<TableScramble>> Tables;
    // The run seed; absent: each run and preview draws a fresh one.
    std::optional<int32_t> Seed;
    // The fake-data generator's locale ("en", "en_GB", "de", "fr", ...).
    QString Locale = QStringLiteral("en");
    // Rows read and changed at a time by the row rules; 1 or more.
    int32_t BatchSize = 5000;
    // False: the table's enabled triggers are switched off while it changes.
    bool FireTriggers = false;

    static constexpr auto MemberList() {
        using R = ScrambleOptions;
        const std::tuple members{
            Platform::Member(u"Tables", &R::Tables),
            Platform::Member(u"Seed", &R::Seed),
            Platform::Member(u"Locale", &R::Locale),
            Platform::Member(u"BatchSize", &R::BatchSize),
            Platform::Member(u"FireTriggers", &R::FireTriggers),
        };
        return Platform::ListMembers(u"ScrambleOptions", Platform::ListStyle::Compact, members);
    }
    VANTREL_RECORD(ScrambleOptions)
};

// The maps of the choices are made once, in ScrambleOptions.cpp.
extern template class NameMap<ColumnScramble>;
extern template class NameMap<std::optional<TableScramble>>;

}  // namespace Vantrel::Veilwork
