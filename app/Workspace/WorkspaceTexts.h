#pragma once
// The workspace's texts that follow from a plan, a summary or a name alone:
// the plan's line, the suggestion, the confirmation's body, what a scramble
// did, and a file name made safe. Counts are in the current culture.

#include <QString>

#include <cstdint>

namespace Vantrel::Veilwork {
struct ScrambleOptions;
struct ScramblePlan;
struct ScrambleSummary;
}  // namespace Vantrel::Veilwork

namespace Vantrel::App::Workspace::WorkspaceTexts {

// `n` in the current culture with group separators, a blank and the noun.
QString Count(int64_t n, const QString& singular, const QString& plural);
// "3 tables, 12 columns change, 1 left out."
QString PlanText(const Veilwork::ScramblePlan& plan);
// The unticked tables that look personal, in words; none without one.
QString SuggestedText(const Veilwork::ScramblePlan& plan);
// The confirmation's body text.
QString ConfirmText(const Veilwork::ScramblePlan& plan, const Veilwork::ScrambleOptions& options,
                    const QString& database);
// "1,204 rows in 3 tables".
QString Done(const Veilwork::ScrambleSummary& summary);
// " " and the tables' notes (at most three, then " And N more.").
QString NotesText(const Veilwork::ScrambleSummary& summary);
// `text` with every character a file name may not hold made "_".
QString SafeName(const QString& text);

}  // namespace Vantrel::App::Workspace::WorkspaceTexts
