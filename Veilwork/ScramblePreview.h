#pragma once
// What a preview shows: the first rows of one planned table, their key, and
// each changed column's value before and after, as display texts.

#include "Platform/Types/SharedList.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace Vantrel::Veilwork {

struct ScramblePreviewRow {
    // One per key column; the display text of each value, absent for NULL.
    Platform::SharedList<std::optional<QString>> Key;
    // One per changed column, the value now.
    Platform::SharedList<std::optional<QString>> Before;
    // The same columns' new values, in the same order.
    Platform::SharedList<std::optional<QString>> After;

    QString ToString() const;
    friend bool operator==(const ScramblePreviewRow&, const ScramblePreviewRow&) = default;
    // Consistent with ==: lists hash by identity.
    size_t Hash() const;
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

    QString ToString() const;
    friend bool operator==(const ScramblePreview&, const ScramblePreview&) = default;
    // Consistent with ==: lists hash by identity.
    size_t Hash() const;
};

}  // namespace Vantrel::Veilwork
