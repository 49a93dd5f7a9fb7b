#pragma once
// The workspace's edits of the scramble options: each gives a copy with one
// choice changed, and leaves the rest as it was.

#include "Veilwork/ScrambleOptions.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Vantrel::App::Workspace::OptionEdits {

// A copy of `options` with `table` ticked (an empty entry added unless
// there is one; replaced by an empty one with `reset`) or cleared.
Veilwork::ScrambleOptions WithTable(const Veilwork::ScrambleOptions& options, const QString& table, bool ticked,
                                    bool reset);
// The same for many tables at once.
Veilwork::ScrambleOptions WithTables(const Veilwork::ScrambleOptions& options, const QStringList& tables, bool ticked);
// A copy of `options` with a column's choice set, or removed for none;
// unchanged when the table is not ticked.
Veilwork::ScrambleOptions WithColumn(const Veilwork::ScrambleOptions& options, const QString& table,
                                     const QString& column, const std::optional<Veilwork::ColumnScramble>& setting);

}  // namespace Vantrel::App::Workspace::OptionEdits
