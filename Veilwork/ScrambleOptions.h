#pragma once
// The user's scramble choices for one database: the ticked tables, the rule
// set for some of their columns, the seed, the locale, the batch size and the
// trigger switch. Immutable records; a change is a copy with members replaced.

#include "Veilwork/NameMap.h"
#include "Veilwork/ScrambleRule.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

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

    QString ToString() const;
    friend bool operator==(const ColumnScramble&, const ColumnScramble&) = default;
    // Consistent with ==: collections hash by identity.
    size_t Hash() const;
};

struct TableScramble {
    // Only columns whose rule the user set; the others get the automatic rule.
    NameMap<ColumnScramble> Columns;

    QString ToString() const;
    friend bool operator==(const TableScramble&, const TableScramble&) = default;
    // Consistent with ==: collections hash by identity.
    size_t Hash() const;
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

    QString ToString() const;
    friend bool operator==(const ScrambleOptions&, const ScrambleOptions&) = default;
    // Consistent with ==: collections hash by identity.
    size_t Hash() const;
};

}  // namespace Vantrel::Veilwork
