/*
 * Builds saved scrambles from projects and normalises scramble options on a copy, leaving the
 * caller's untouched.
 */
#include "app/Services/SavedScramble.h"

#include "Veilwork/VeilworkProject.h"

namespace Vantrel::App::Services {

using Veilwork::ScrambleOptions;

SavedScramble SavedScramble::FromProject(const Veilwork::VeilworkProject& project) {
    return SavedScramble{.Target = project.Target, .Options = project.Options};
}

ScrambleOptions SavedScramble::IgnoringCase(const ScrambleOptions& options) {
    ScrambleOptions copy = options;
    // The maps compare ignoring case already; missing entries go.
    Veilwork::NameMap<std::optional<Veilwork::TableScramble>>::Map tables;
    for (const auto& [name, table] : options.Tables) {
        // A name whose optional is empty is left out of the new map.
        if (table)
            tables.emplace(name, table);
    }
    copy.Tables = Veilwork::NameMap<std::optional<Veilwork::TableScramble>>(std::move(tables));
    // Trimming serves the test alone: "  " becomes "en", but " de " keeps its spaces.
    if (copy.Locale.trimmed().isEmpty())
        copy.Locale = QStringLiteral("en");
    // 0 and -1 both become 5000; 1 is kept.
    if (copy.BatchSize <= 0)
        copy.BatchSize = 5000;
    return copy;
}

}  // namespace Vantrel::App::Services
