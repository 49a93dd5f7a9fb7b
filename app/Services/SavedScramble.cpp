#include "app/Services/SavedScramble.h"

#include "Veilwork/VeilworkProject.h"

namespace Vantrel::Veilwork::Desktop::Services {

SavedScramble SavedScramble::FromProject(const VeilworkProject& project) {
    return SavedScramble{.Target = project.Target, .Options = project.Options};
}

ScrambleOptions SavedScramble::IgnoringCase(const ScrambleOptions& options) {
    ScrambleOptions copy = options;
    // The maps compare ignoring case already; missing entries go.
    NameMap<std::optional<TableScramble>>::Map tables;
    for (const auto& [name, table] : options.Tables) {
        if (table)
            tables.emplace(name, table);
    }
    copy.Tables = NameMap<std::optional<TableScramble>>(std::move(tables));
    if (copy.Locale.trimmed().isEmpty())
        copy.Locale = QStringLiteral("en");
    if (copy.BatchSize <= 0)
        copy.BatchSize = 5000;
    return copy;
}

}  // namespace Vantrel::Veilwork::Desktop::Services
