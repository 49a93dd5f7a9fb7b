#pragma once
// What a scramble run gives back: one result per scrambled table, in run
// order, and the backup taken before the run where there was one.

#include "Platform/Types/RecordText.h"
#include "Platform/Types/SharedList.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>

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

    static constexpr auto MemberList() {
        using R = ScrambledTable;
        const std::tuple members{
            Platform::Member(u"Table", &R::Table),
            Platform::Member(u"Rows", &R::Rows),
            Platform::Member(u"Columns", &R::Columns),
            Platform::Member(u"Notes", &R::Notes),
        };
        return Platform::ListMembers(u"ScrambledTable", members);
    }
    VANTREL_RECORD(ScrambledTable)
};

struct ScrambleSummary {
    // In the order the tables were scrambled.
    Platform::SharedList<ScrambledTable> Tables;
    // Where a backup taken before the run went; the engine leaves it empty.
    std::optional<QString> Backup;

    // The sum of the tables' rows.
    int64_t Rows() const;

    static constexpr auto MemberList() {
        using R = ScrambleSummary;
        const std::tuple members{
            Platform::Member(u"Tables", &R::Tables),
            Platform::Member(u"Backup", &R::Backup),
            Platform::Computed(u"Rows", &R::Rows),
        };
        return Platform::ListMembers(u"ScrambleSummary", members);
    }
    VANTREL_RECORD(ScrambleSummary)
};

}  // namespace Vantrel::Veilwork
