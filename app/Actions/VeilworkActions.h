#pragma once
// What ties the assistant to this application: the seven actions the model
// may call on the scramble on show, which run through the workspace's own
// properties and commands as the user would (its planning, password prompts,
// busy state and confirmation window all apply), and the context lines that
// describe that scramble.
//
// The calls of one question are bound to the workspace on show when it was
// asked: an approval card names that database and server, and a call never
// lands on another workspace. Scrambling, and clearing a tick, wait for the
// user's approval. No reply holds a row value or the seed: a preview says
// what the user sees of it on the Preview tab, without its cells.
// The reply of a preview or a scramble tells what that run did, from the
// run's own outcome: the workspace's status lines may still hold an earlier
// run's words (a closed Scramble window leaves them as they were).

#include "Assistant/AssistantActions.h"
#include "Assistant/AssistantRecords.h"
#include "app/Actions/ActionArguments.h"

#include <QFuture>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace Vantrel::App::Workspace {
class ScrambleTableViewModel;
class WorkspaceViewModel;
}  // namespace Vantrel::App::Workspace

namespace Vantrel::App::Actions {

namespace VeilworkActions {

// The workspace on show, or none.
using Current = std::function<Workspace::WorkspaceViewModel*()>;

// The seven actions, built once.
const Assistant::List<Assistant::AssistantAction>& Offered();

// The actions for the conversation over the workspace that `current` gives
// when a question is asked (the main window's: the workspace on show).
Assistant::AssistantActions Create(Current current);

// Runs one call on `workspace` (none: no scramble is picked) and gives the
// reply for the model. Arguments that are not JSON fail the call.
QFuture<QString> RunAsync(Workspace::WorkspaceViewModel* workspace, const Assistant::AssistantCall& call);

// What the approval card asks before `call` runs on `workspace`, or none
// when it runs without asking: "Scramble <database> on <server>?" for
// scramble_database, and a question for tick_table clearing a ticked table.
std::optional<QString> Approval(const Workspace::WorkspaceViewModel* workspace, const Assistant::AssistantCall& call);

// ---- Context lines

// The plan line and a line per table (the first 150); none before a read.
std::optional<QString> PlanLines(const Workspace::WorkspaceViewModel& workspace);
// Whether a seed is set (never the seed), the language, the batch size and
// the triggers, then what stops the scramble.
QString SettingsLines(const Workspace::WorkspaceViewModel& workspace);
// The selected table's schema text and column lines; none without one.
std::optional<QString> PickedTable(const Workspace::WorkspaceViewModel& workspace);
// One table: rows now, its tick, what changes, and why it is left out or
// its first notes.
QString TableLine(const Workspace::ScrambleTableViewModel& row);
// How the scramble changes each column of a ticked table.
QString ColumnLines(const Workspace::ScrambleTableViewModel& row);

// ---- Helpers of the actions

// The first row named `name` (brackets and blanks dropped; the full name or
// its part after a "."; ignoring case), or none.
Workspace::ScrambleTableViewModel* Find(const Workspace::WorkspaceViewModel& workspace, const QString& name);

inline constexpr int MaxPlanTables = 150;
inline constexpr int SchemaBudget = 6'000;
inline constexpr int PreviewRows = 10;

}  // namespace VeilworkActions

}  // namespace Vantrel::App::Actions
