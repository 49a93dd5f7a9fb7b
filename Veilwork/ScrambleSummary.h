#pragma once
// What a scramble run gives back: one result per scrambled table, in run
// order, and the backup taken before the run where there was one.

#include "Platform/Types/SharedList.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Vantrel::Veilwork {

struct ScrambledTable {
    // Schema + "." + name, unquoted.
    QString Table;
    // Rows changed: the larger of the set-based update's count and the rows read in batches.
    int64_t Rows = 0;
    // Every changed column (set-based and per-row), in the plan's column order.
    Platform::SharedList<QString> Columns;
    // The table plan's notes.
    Platform::SharedList<QString> Notes;

    QString ToString() const;
    friend bool operator==(const ScrambledTable&, const ScrambledTable&) = default;
    // Consistent with ==: lists hash by identity.
    size_t Hash() const;
};

struct ScrambleSummary {
    // In the order the tables were scrambled.
    Platform::SharedList<ScrambledTable> Tables;
    // Where a backup taken before the run went; the engine leaves it empty.
    std::optional<QString> Backup;

    // The sum of the tables' rows.
    int64_t Rows() const;

    QString ToString() const;
    friend bool operator==(const ScrambleSummary&, const ScrambleSummary&) = default;
    // Consistent with ==: lists hash by identity.
    size_t Hash() const;
};

}  // namespace Vantrel::Veilwork
