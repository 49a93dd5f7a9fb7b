#pragma once
// What a preview shows: the first rows of one planned table, their key, and
// each changed column's value before and after, as display texts.

#include "Platform/Types/RecordText.h"
#include "Platform/Types/SharedList.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <tuple>

namespace Vantrel::Veilwork {

struct ScramblePreviewRow {
    // One per key column; the display text of each value, absent for NULL.
    Platform::SharedList<std::optional<QString>> Key;
    // One per changed column, the value now.
    Platform::SharedList<std::optional<QString>> Before;
    // The same columns' new values, in the same order.
    Platform::SharedList<std::optional<QString>> After;

    static constexpr auto MemberList() {
        using R = ScramblePreviewRow;
        const std::tuple members{
            Platform::Member(u"Key", &R::Key),
            Platform::Member(u"Before", &R::Before),
            Platform::Member(u"After", &R::After),
        };
        return Platform::ListMembers(u"ScramblePreviewRow", members);
    }
    VANTREL_RECORD(ScramblePreviewRow)
};

struct ScramblePreview {
    // Schema + "." + name, unquoted.
    QString Table;
    // The key column names in key order; empty without a usable key.
    Platform::SharedList<QString> Key;
    // The changed columns' names (every rule but Keep), in plan order.
    Platform::SharedList<QString> Columns;
    // In reading order (key order when there is a key).
    Platform::SharedList<ScramblePreviewRow> Rows;
    // The table plan's notes, then the preview's own.
    Platform::SharedList<QString> Notes;

    static constexpr auto MemberList() {
        using R = ScramblePreview;
        const std::tuple members{
            Platform::Member(u"Table", &R::Table),     Platform::Member(u"Key", &R::Key),
            Platform::Member(u"Columns", &R::Columns), Platform::Member(u"Rows", &R::Rows),
            Platform::Member(u"Notes", &R::Notes),
        };
        return Platform::ListMembers(u"ScramblePreview", members);
    }
    VANTREL_RECORD(ScramblePreview)
};

}  // namespace Vantrel::Veilwork
