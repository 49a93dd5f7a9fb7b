#include "app/Workspace/OptionEdits.h"

namespace Vantrel::App::Workspace::OptionEdits {

using Veilwork::ColumnScramble;
using Veilwork::NameMap;
using Veilwork::ScrambleOptions;
using Veilwork::TableScramble;

ScrambleOptions WithTable(const ScrambleOptions& options, const QString& table, bool ticked, bool reset) {
    if (!ticked || !reset)
        return WithTables(options, {table}, ticked);
    auto tables = options.Tables.Entries();
    const auto at = tables.find(table);
    if (at == tables.end())
        tables.emplace(table, TableScramble{});
    else
        at->second = TableScramble{};
    ScrambleOptions copy = options;
    copy.Tables = NameMap<std::optional<TableScramble>>(std::move(tables));
    return copy;
}

ScrambleOptions WithTables(const ScrambleOptions& options, const QStringList& names, bool ticked) {
    auto tables = options.Tables.Entries();
    for (const QString& name : names) {
        const auto at = tables.find(name);
        if (!ticked && at != tables.end())
            tables.erase(at);
        else if (ticked && at == tables.end())
            tables.emplace(name, TableScramble{});
    }
    ScrambleOptions copy = options;
    copy.Tables = NameMap<std::optional<TableScramble>>(std::move(tables));
    return copy;
}

ScrambleOptions WithColumn(const ScrambleOptions& options, const QString& table, const QString& column,
                           const std::optional<ColumnScramble>& setting) {
    auto tables = options.Tables.Entries();
    const auto at = tables.find(table);
    if (at == tables.end())
        return options;
    const NameMap<ColumnScramble> columns = at->second ? at->second->Columns : NameMap<ColumnScramble>();
    at->second = TableScramble{setting ? columns.With(column, *setting) : columns.Without(column)};
    ScrambleOptions copy = options;
    copy.Tables = NameMap<std::optional<TableScramble>>(std::move(tables));
    return copy;
}

}  // namespace Vantrel::App::Workspace::OptionEdits
