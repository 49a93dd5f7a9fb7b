/*
 * Answers the assistant's action calls against a workspace: the call's name picks a handler, which
 * finds the table, drives the workspace's own view models and commands, and words a reply. Most
 * refusals are reply texts, while unreadable arguments throw. Previews and scrambles run
 * asynchronously and report from the outcome object of the run they started. Create hands out
 * callbacks that look up the current workspace at each call, and its Bind ties one question to the
 * workspace on show when it was asked. The same line builders also describe the plan, the settings
 * and the picked table.
 */
#include "app/Actions/VeilworkActions.h"

#include "Assistant/SchemaObjects.h"
#include "Core/Async/Async.h"
#include "Platform/Types/VantrelException.h"
#include "app/Workspace/ScrambleColumnViewModel.h"
#include "app/Workspace/ScramblePreviewViewModel.h"
#include "app/Workspace/ScrambleTableViewModel.h"
#include "app/Workspace/WorkspaceViewModel.h"

#include <QLocale>
#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace Vantrel::App::Actions::VeilworkActions {

using Workspace::PreviewColumnViewModel;
using Workspace::RunOutcome;
using Workspace::ScrambleColumnViewModel;
using Workspace::ScramblePreviewViewModel;
using Workspace::ScrambleTableViewModel;
using Workspace::WorkspaceViewModel;

namespace {

namespace Async = Core::Async;
using Assistant::AssistantAction;
using Assistant::AssistantActions;
using Assistant::AssistantCall;

// ---- Texts

QString Database(const WorkspaceViewModel& workspace) { return workspace.Scramble().Target.Database; }
QString Server(const WorkspaceViewModel& workspace) { return workspace.Scramble().Target.Server; }

// "<database> on <server>".
QString Where(const WorkspaceViewModel& workspace) {
    return Database(workspace) + QStringLiteral(" on ") + Server(workspace);
}

// A null summary becomes an empty text, so a reply ending in "Plan: " has nothing after it when
// there is no summary.
QString SummaryOrEmpty(const WorkspaceViewModel& workspace) {
    return workspace.Planning()->Summary().isNull() ? QStringLiteral("") : workspace.Planning()->Summary();
}

QString PlanLine(const WorkspaceViewModel& workspace) {
    QString line = QStringLiteral("Plan: ") + (workspace.Planning()->HasSummary() ? workspace.Planning()->Summary()
                                                                                  : QStringLiteral("not planned yet"));
    if (workspace.Planning()->HasSuggested())
        line += u' ' + workspace.Planning()->Suggested();
    return line;
}

// Repeats the name as it was given, brackets included, because Find strips them from its own copy.
QString NotFound(const WorkspaceViewModel& workspace, const QString& name) {
    return QStringLiteral("There is no table called ") + name.trimmed() + QStringLiteral(" in ") +
           Database(workspace) + QStringLiteral(". Use list_tables to see its tables.");
}

// The text cut to `limit` characters with the cut note.
QString CutTo(const QString& text, int limit) {
    // The limit covers the text alone: the note is added after the cut, so a cut result can be
    // longer than `limit`.
    if (text.size() <= limit)
        return text;
    qsizetype keep = limit;
    // A character outside the basic plane takes two UTF-16 units. When the cut would fall between
    // them the first half is dropped too: with a limit of 10 and a pair at indexes 9 and 10, 9
    // units are kept. `limit` must be at least 1 for the index to be valid.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + Assistant::AssistantReplies::CutNote.toString();
}

// How a column changes: its rule, the automatic setting, without the why.
QString RuleOf(const ScrambleColumnViewModel& column) {
    // The first case that fits wins. A selected choice that carries no rule does not count as the
    // user's, so the column then takes the label of the first choice in its list.
    QString rule;
    if (!column.CanChoose())
        rule = QStringLiteral("Kept");
    else if (column.SelectedRule() && column.SelectedRule()->Rule())
        rule = column.SelectedRule()->Label() + QStringLiteral(" (chosen by the user)");
    else if (!column.RuleChoices().empty())
        rule = column.RuleChoices().front()->Label();
    // Added whichever case set the rule, so a kept column or one with a chosen rule shows its
    // setting as well.
    if (!column.AutomaticSetting().isEmpty())
        rule += QStringLiteral(", ") + column.AutomaticSetting();
    return rule;
}

// The schema text of a table within the budget, with the cut note when cut.
QString SchemaText(const WorkspaceViewModel& workspace, const QString& name) {
    // Without a schema, or for a name it does not hold, the result is empty and has no line break
    // either, so callers can join it to other lines without leaving a gap.
    if (!workspace.Schema())
        return QString();
    const std::optional<QString> full = Assistant::SchemaObjects::Find(*workspace.Schema(), name);
    if (!full)
        return QString();
    // The budget goes to Describe and is applied again by CutTo, so it holds even if the
    // description comes back longer.
    return CutTo(Assistant::SchemaObjects::Describe(*workspace.Schema(), full, SchemaBudget), SchemaBudget) +
           u'\n';
}

// ---- The actions

QString List(WorkspaceViewModel& workspace, const std::optional<QString>& given) {
    // A missing filter and a blank one mean the same: every table is listed.
    const QString filter = given.value_or(QString()).trimmed();
    QStringList lines;
    for (const ScrambleTableViewModel* row : workspace.TableList()->Tables()) {
        if (filter.isEmpty() || row->Name().contains(filter, Qt::CaseInsensitive))
            lines << TableLine(*row);
    }
    // Tested before the plan line is put in front, while an empty list still means that no table
    // matched. An empty database and a filter without a match get different replies.
    if (lines.isEmpty()) {
        return filter.isEmpty() ? Database(workspace) + QStringLiteral(" has no tables.")
                                : QStringLiteral("No table's name holds ") + filter + u'.';
    }
    lines.prepend(PlanLine(workspace));
    return Assistant::AssistantReplies::Cut(lines.join(u'\n'));
}

QString Show(WorkspaceViewModel& workspace, const QString& name) {
    ScrambleTableViewModel* row = Find(workspace, name);
    if (!row)
        return NotFound(workspace, name);
    const QString schema = SchemaText(workspace, row->Name());
    // A ticked table shows its column rows once it is the selected one.
    if (row->IsChecked() && !row->HasColumns() && workspace.TableList()->SelectedTable() != row)
        workspace.TableList()->SetSelectedTable(row);
    // Built after the selection, because ColumnLines reads the column rows that selecting the
    // table brings. Showing a ticked table can therefore move the user's selection.
    return Assistant::AssistantReplies::Cut(TableLine(*row) + u'\n' + schema + ColumnLines(*row));
}

QString Tick(WorkspaceViewModel& workspace, const QString& name, const std::optional<bool>& ticked) {
    ScrambleTableViewModel* row = Find(workspace, name);
    if (!row)
        return NotFound(workspace, name);
    // Comes after the lookup, so an unknown table is reported even when the flag is missing too.
    // Nothing is changed without a clear true or false.
    if (!ticked)
        return QStringLiteral("Not changed: say whether to tick the table or clear it.");
    // Set before any reply is worded, since the table line, the summary and the problems below are
    // read back from the workspace after the change.
    row->SetIsChecked(*ticked);
    if (!*ticked) {
        return QStringLiteral("Cleared ") + row->Name() + QStringLiteral(", so the scramble leaves it as it is. Plan: ") +
               SummaryOrEmpty(workspace);
    }
    QString reply = QStringLiteral("Ticked ") + row->Name() + QStringLiteral(": ") + TableLine(*row) +
                    QStringLiteral(". Plan: ") + SummaryOrEmpty(workspace);
    // The tick stands even when the plan now has problems; they are added to the reply so that the
    // assistant learns at once what blocks a scramble.
    if (workspace.Planning()->HasProblems())
        reply += QStringLiteral(" Stops the scramble: ") + workspace.Planning()->Problems().join(u' ');
    return reply;
}

QString TickSuggested(WorkspaceViewModel& workspace) {
    if (!workspace.TickSuggestedCommand()->canExecuteWith({})) {
        return QStringLiteral("Nothing to tick: every table that looks personal is ticked. Plan: ") +
               SummaryOrEmpty(workspace);
    }
    // Copied before the command runs, because ticking these tables plans again and the list of
    // suggestions may then no longer hold them.
    QStringList names;
    if (workspace.Planning()->Plan()) {
        for (const QString& name : workspace.Planning()->Plan()->Suggested)
            names << name;
    }
    workspace.TickSuggestedCommand()->execute();
    return QStringLiteral("Ticked ") + names.join(QStringLiteral(", ")) + QStringLiteral(". Plan: ") +
           SummaryOrEmpty(workspace);
}

// What the user sees of a preview, without its cells: the caption, what
// each column becomes, how many rows, the notes, and where the rows are.
QString PreviewReply(const ScramblePreviewViewModel& preview, const ScrambleTableViewModel& row) {
    const std::vector<ScrambleColumnViewModel*> columns = row.Columns();
    QStringList becomes;
    for (const PreviewColumnViewModel& column : preview.Columns()) {
        if (column.Name.isEmpty())
            continue;  // the before/after column
        // Stays "kept" for a preview column that matches none of the table's column rows.
        QString what = QStringLiteral("kept");
        for (const ScrambleColumnViewModel* planned : columns) {
            if (planned->Name().compare(column.Name, Qt::CaseInsensitive) == 0)
                what = RuleOf(*planned);
        }
        becomes << column.Name + QStringLiteral(" (") + what + u')';
    }
    // Each table row takes two rows in the preview, one before and one after, so 20 preview rows
    // are reported as 10.
    const int64_t rows = static_cast<int64_t>(preview.Rows().size() / 2);
    QStringList lines{preview.Text()};
    if (!becomes.isEmpty())
        lines << QStringLiteral("Columns: ") + becomes.join(QStringLiteral(", "));
    lines << Count(rows, QStringLiteral("row"), QStringLiteral("rows")) +
                 QStringLiteral(" read. The user sees them before and after on the Preview tab; their values are not "
                                "sent to you.");
    lines << preview.Notes();
    return Assistant::AssistantReplies::Cut(lines.join(u'\n'));
}

QFuture<QString> Preview(WorkspaceViewModel& workspace, const QString& name) {
    ScrambleTableViewModel* row = Find(workspace, name);
    if (!row)
        return Async::Ready(NotFound(workspace, name));
    // The command takes no table of its own, so the table has to be selected before the command is
    // asked whether it can run and before it is started.
    workspace.TableList()->SetSelectedTable(row);
    Desktop::ViewModels::AsyncCommand* command = workspace.PreviewCommand();
    // Brings CanExecute up to date with the selection just made; without it the answer could still
    // belong to the table selected before.
    command->Reevaluate();
    if (!command->CanExecute()) {
        // An unticked table is told apart because the assistant can put that right itself. For the
        // rest, CanExecute gives no reason, so the reply names both that remain.
        if (!row->IsChecked()) {
            return Async::Ready(QStringLiteral("Not previewed: ") + row->Name() +
                                QStringLiteral(" is not ticked. Use tick_table to tick it first."));
        }
        return Async::Ready(QStringLiteral("Not previewed: nothing changes in ") + row->Name() +
                            (row->SkippedWhy().isEmpty() ? QString() : QStringLiteral(": ") + row->SkippedWhy()) +
                            QStringLiteral(", or the scramble is busy."));
    }
    // The row may be destroyed while the preview runs. The pointer then turns null and the reply
    // says that a change cleared the preview, instead of reading a dead row.
    const QPointer<ScrambleTableViewModel> previewed(row);
    // This run's own outcome: the status lines and the preview on show may
    // still be an earlier run's (a cancelled password prompt sets neither).
    const std::shared_ptr<const RunOutcome> before = workspace.LastPreview();
    const QFuture<void> run = command->ExecuteAsync();
    // Taken right after the start and not when the run ends, so that a later preview can not put
    // its outcome in place of this one. A null or unchanged pointer means that the command began
    // no run.
    const std::shared_ptr<const RunOutcome> outcome = workspace.LastPreview();
    if (!outcome || outcome == before)
        return Async::Ready(QStringLiteral("Not previewed: the scramble is busy."));
    // The outcome is read only once the run has finished. The captured shared pointer keeps it
    // alive even if the workspace has moved on to another run by then.
    return Async::Then(run, &workspace, [&workspace, previewed, outcome]() -> QString {
        switch (outcome->End) {
        case RunOutcome::Ending::Done:
            // The preview this run showed, unless an edit has cleared it since.
            if (workspace.Preview() && previewed)
                return PreviewReply(*workspace.Preview(), *previewed);
            return QStringLiteral("Not previewed: a change cleared the preview before it could be read.");
        case RunOutcome::Ending::Failed:
        case RunOutcome::Ending::Stopped: return QStringLiteral("Not previewed: ") + outcome->Text;
        case RunOutcome::Ending::NoPassword: return QStringLiteral("Not previewed: no password was given.");
        // These endings share the reply after the switch. They are listed without a default label
        // so that the compiler can warn when a new ending is added and not handled.
        case RunOutcome::Ending::Closed:
        case RunOutcome::Ending::NotStarted:
        case RunOutcome::Ending::Running: break;
        }
        return QStringLiteral("Not previewed: the preview did not start.");
    });
}

// What came of one scramble run, from its own outcome.
QString ScrambleReply(const RunOutcome& outcome) {
    switch (outcome.End) {
    case RunOutcome::Ending::Done:
        // A failed read afterwards does not undo the scramble, so the error is added to the run's
        // own text and the reply does not become "Not scrambled".
        return outcome.ReadError.isEmpty()
                   ? outcome.Text
                   : outcome.Text + QStringLiteral(" The database could not be read again afterwards: ") +
                         outcome.ReadError;
    case RunOutcome::Ending::Closed: return QStringLiteral("The Scramble window was closed without scrambling.");
    case RunOutcome::Ending::Failed: return QStringLiteral("Not scrambled: ") + outcome.Text;
    case RunOutcome::Ending::Stopped: return outcome.Text;  // what was stopped, and what was already done
    case RunOutcome::Ending::NoPassword: return QStringLiteral("Not scrambled: no password was given.");
    case RunOutcome::Ending::NotStarted:
    case RunOutcome::Ending::Running: break;
    }
    return QStringLiteral("Not scrambled: the scramble did not start.");
}

QFuture<QString> Scramble(WorkspaceViewModel& workspace) {
    Desktop::ViewModels::AsyncCommand* command = workspace.ScrambleCommand();
    command->Reevaluate();
    if (!command->CanExecute()) {
        // Problems come before the other reasons, because they can be named exactly and hold the
        // scramble up even when ticked tables do change.
        if (workspace.Planning()->HasProblems())
            return Async::Ready(QStringLiteral("Not scrambled: ") + workspace.Planning()->Problems().join(u' '));
        // Tells the two remaining reasons apart. One planned table with a changed column is enough
        // to put the refusal down to a busy scramble; with no plan, or no such table, it stays
        // false and the reply points to tick_table.
        bool changes = false;
        if (workspace.Planning()->Plan()) {
            for (const Veilwork::TablePlan& table : workspace.Planning()->Plan()->Tables)
                changes = changes || !table.Changed().empty();
        }
        return Async::Ready(changes ? QStringLiteral("Not scrambled: the scramble is busy.")
                                    : QStringLiteral("Not scrambled: no ticked table changes. Use tick_table to tick "
                                                     "the tables first."));
    }
    // This run's own outcome: a closed Scramble window leaves the status
    // lines as they are, so they may still hold an earlier run's summary or
    // error.
    const std::shared_ptr<const RunOutcome> before = workspace.LastScramble();
    const QFuture<void> run = command->ExecuteAsync();
    // As with a preview, the outcome is picked up straight after the start, and the same pointer
    // as before means that no run began.
    const std::shared_ptr<const RunOutcome> outcome = workspace.LastScramble();
    if (!outcome || outcome == before)
        return Async::Ready(QStringLiteral("Not scrambled: the scramble is busy."));
    // Captures only the shared outcome, so the reply needs nothing from the workspace when the run
    // ends, however long that takes.
    return Async::Then(run, &workspace, [outcome]() -> QString { return ScrambleReply(*outcome); });
}

QString Select(WorkspaceViewModel& workspace, const QString& name) {
    ScrambleTableViewModel* row = Find(workspace, name);
    if (!row)
        return NotFound(workspace, name);
    // A row hidden by the list's filter would be selected without being seen, so the filter is
    // emptied first. When the row is already shown, the user's filter is left alone.
    if (!row->IsShown())
        workspace.TableList()->SetFilter(QStringLiteral(""));
    workspace.TableList()->SetSelectedTable(row);
    workspace.SetDetailTab(0);
    return QStringLiteral("Picked ") + row->Name() + QStringLiteral(" in the list.");
}

// `parameters` is passed on as text and is not parsed here, so a mistake in one of the JSON
// literals does not show up at this point.
AssistantAction Action(const char* name, const char* description, const char* parameters, bool changes) {
    return {QString::fromUtf8(name), QString::fromUtf8(description), QString::fromUtf8(parameters), changes};
}

}  // namespace

const Assistant::List<AssistantAction>& Offered() {
    // Built once, on the first call, and shared from then on. Each name must match a comparison in
    // RunAsync, or the call is answered with "There is no action called"; the property names must
    // match the members read there, such as "table" and "ticked" for tick_table but "name" for
    // show_table. Only scramble_database is marked as changing something; clearing a table is
    // still put to the user, through Approval.
    static const Assistant::List<AssistantAction> offered{
        Action("list_tables",
               "Lists every table in the database of the scramble on show, with its rows now, what changes when it is "
               "ticked, whether it looks personal, and why it is left out when it is, or those whose names hold a "
               "filter.",
               R"({"type":"object","properties":{"filter":{"type":"string","description":"Part of a name, to narrow the list."}}})",
               false),
        Action("show_table",
               "Shows one table: its columns, keys and constraints, and, when it is ticked, how each column is "
               "scrambled and why.",
               R"({"type":"object","properties":{"name":{"type":"string","description":"The table, schema qualified, such as dbo.Person."}},"required":["name"]})",
               false),
        Action("tick_table",
               "Ticks a table so the scramble changes it, or clears it, and plans the scramble again. Nothing is "
               "written to the database.",
               R"({"type":"object","properties":{"table":{"type":"string","description":"The table, schema qualified."},"ticked":{"type":"boolean","description":"True to tick it, false to clear it."}},"required":["table","ticked"]})",
               false),
        Action("tick_suggested", "Ticks every table that is not ticked and looks personal, as the Tick them button does.",
               R"({"type":"object","properties":{}})", false),
        Action("preview_table",
               "Reads the first rows of a ticked table and shows them to the user before and after scrambling, on the "
               "Preview tab. The reply says what each column becomes and how many rows were read, not their values. "
               "Nothing is written.",
               R"({"type":"object","properties":{"name":{"type":"string","description":"The table, schema qualified."}},"required":["name"]})",
               false),
        Action("scramble_database",
               "Scrambles every ticked table in place, one table at a time, through the app's Scramble window, which "
               "asks about a backup and for the database's name first.",
               R"({"type":"object","properties":{}})", true),
        Action("select_table", "Picks a table in the list, so the user sees its columns.",
               R"({"type":"object","properties":{"name":{"type":"string","description":"The table, schema qualified."}},"required":["name"]})",
               false),
    };
    return offered;
}

AssistantActions Create(Current current) {
    AssistantActions actions;
    actions.Offered = Offered();
    // `current` is called anew for each action, so an unbound call works on whichever workspace is
    // on show at that moment. It may return null, which both RunAsync and Approval handle.
    actions.Run = [current](const AssistantCall& call, std::stop_token) { return RunAsync(current(), call); };
    actions.Approval = [current](const AssistantCall& call) { return Approval(current(), call); };
    actions.Bind = [current] {
        const QPointer<WorkspaceViewModel> bound(current());
        // Kept apart from `bound`, because a null pointer later on could mean either that no
        // workspace was on show at the start or that it has been destroyed since.
        const bool had = bound != nullptr;
        // Worded now, as the workspace may be gone by the time the refusal has to name it.
        const QString where = had ? Where(*bound) : QString();
        AssistantActions question;
        question.Offered = Offered();
        question.Run = [current, bound, had, where](const AssistantCall& call, std::stop_token) -> QFuture<QString> {
            // Never on another workspace than the one the question was about.
            if (had && (!bound || bound != current())) {
                return Async::Ready(QStringLiteral("Not done: ") + where +
                                    QStringLiteral(", which this question is about, is no longer on show. Ask the "
                                                   "user to open it again."));
            }
            // When no workspace was on show at the start, `bound` is null and the call is told
            // that no scramble is picked, even if one has been opened in the meantime.
            return RunAsync(bound, call);
        };
        // Asks about the bound workspace, not the current one, and asks nothing once it is
        // destroyed. Whether it is still on show is checked in Run.
        question.Approval = [bound](const AssistantCall& call) { return Approval(bound, call); };
        return question;
    };
    return actions;
}

QFuture<QString> RunAsync(WorkspaceViewModel* workspace, const AssistantCall& call) {
    if (!workspace)
        return Async::Ready(QStringLiteral("No scramble is picked. Ask the user to pick one in the Scrambles list first."));
    // The handlers below rely on a schema that has been read. This comes before the arguments are
    // parsed, so an unread database is reported even when the arguments are bad too.
    if (!workspace->Schema()) {
        return Async::Ready(
            QStringLiteral("The database has not been read yet") +
            (workspace->Status()->HasError() ? QStringLiteral(": ") + workspace->Status()->Error() : QString()) +
            QStringLiteral(". Ask the user to press Read again first."));
    }
    // Throws for text that is too long or is not JSON. The exception leaves this function directly
    // and does not arrive through the returned future.
    const QJsonObject arguments = Arguments(call);
    const QString& name = call.Name;
    if (name == u"list_tables")
        return Async::Ready(List(*workspace, Text(arguments, QLatin1StringView("filter"))));
    // A missing name is passed on as an empty text, for which Find returns null, so the call ends
    // in the "no table called" reply. The other actions that take a table work the same way.
    if (name == u"show_table")
        return Async::Ready(Show(*workspace, Text(arguments, QLatin1StringView("name")).value_or(QString())));
    if (name == u"tick_table")
        return Async::Ready(
            Tick(*workspace, Text(arguments, QLatin1StringView("table")).value_or(QString()), Flag(arguments, QLatin1StringView("ticked"))));
    if (name == u"tick_suggested")
        return Async::Ready(TickSuggested(*workspace));
    if (name == u"preview_table")
        return Preview(*workspace, Text(arguments, QLatin1StringView("name")).value_or(QString()));
    if (name == u"scramble_database")
        return Scramble(*workspace);
    if (name == u"select_table")
        return Async::Ready(Select(*workspace, Text(arguments, QLatin1StringView("name")).value_or(QString())));
    return Async::Ready(QStringLiteral("There is no action called ") + name + u'.');
}

// An empty result means that the user is not asked. Questions are put for a scramble and for
// clearing a table that is ticked now; the other actions go without one.
std::optional<QString> Approval(const WorkspaceViewModel* workspace, const AssistantCall& call) {
    if (!workspace)
        return std::nullopt;
    if (call.Name == u"scramble_database")
        return QStringLiteral("Scramble ") + Where(*workspace) + u'?';
    if (call.Name != u"tick_table")
        return std::nullopt;
    QJsonObject arguments;
    try {
        arguments = Arguments(call);
    } catch (const VantrelException&) {
        return std::nullopt;  // the call fails on its own
    }
    // An empty optional is unequal to false, so a missing or unreadable flag returns here together
    // with true, and only an explicit false goes on.
    if (Flag(arguments, QLatin1StringView("ticked")) != false)
        return std::nullopt;
    // The same lookup Tick uses, so the question names the very table that the call would clear.
    const ScrambleTableViewModel* row = Find(*workspace, Text(arguments, QLatin1StringView("table")).value_or(QString()));
    if (!row || !row->IsChecked())
        return std::nullopt;  // nothing to clear
    return QStringLiteral("Clear ") + row->Name() + QStringLiteral(" in ") + Where(*workspace) +
           QStringLiteral("? The scramble would then leave it as it is.");
}

std::optional<QString> PlanLines(const WorkspaceViewModel& workspace) {
    const std::vector<ScrambleTableViewModel*>& rows = workspace.TableList()->Tables();
    if (rows.empty()) {
        // An empty list means "no tables" only once the schema has been read; before that nothing
        // can be said, and the result is none.
        return workspace.Schema() ? std::optional<QString>(QStringLiteral("The database has no tables."))
                                  : std::nullopt;
    }
    QStringList lines{PlanLine(workspace)};
    for (size_t i = 0; i < rows.size() && i < size_t(MaxPlanTables); ++i)
        lines << TableLine(*rows[i]);
    // Counts the tables past the limit, so MaxPlanTables + 5 tables end in a line that says 5
    // more.
    if (rows.size() > size_t(MaxPlanTables)) {
        lines << u'(' + QString::number(rows.size() - size_t(MaxPlanTables)) +
                     QStringLiteral(" more tables are not listed; use list_tables with a filter)");
    }
    return lines.join(u'\n');
}

QString SettingsLines(const WorkspaceViewModel& workspace) {
    const Veilwork::ScrambleOptions& options = workspace.Scramble().Options;
    // Set up as in Count, so a batch size of 5000 reads as 5,000.
    QLocale grouped(QLocale::C);
    grouped.setNumberOptions({});
    // Says only whether a seed is set; its value does not go into the text.
    QStringList lines{QStringLiteral("Seed ") + (options.Seed ? QStringLiteral("set") : QStringLiteral("new each run")) +
                      QStringLiteral(", language ") + options.Locale + QStringLiteral(", ") +
                      grouped.toString(options.BatchSize) + QStringLiteral(" rows at a time, let triggers fire ") +
                      (options.FireTriggers ? QStringLiteral("on") : QStringLiteral("off")) + u'.'};
    for (const QString& problem : workspace.Planning()->Problems())
        lines << QStringLiteral("Stops the scramble: ") + problem;
    return lines.join(u'\n');
}

std::optional<QString> PickedTable(const WorkspaceViewModel& workspace) {
    const ScrambleTableViewModel* selected = workspace.TableList()->SelectedTable();
    if (!selected || !workspace.Schema())
        return std::nullopt;
    // The schema text may be empty, in which case the column lines stand alone. An unticked table
    // still gets the sentence that the scramble leaves it as it is.
    return (SchemaText(workspace, selected->Name()) + ColumnLines(*selected)).trimmed();
}

QString TableLine(const ScrambleTableViewModel& row) {
    QString line = row.Name() + QStringLiteral(": ");
    // An unknown row count is an empty optional and is worded as such, so it can not be mistaken
    // for a table with 0 rows.
    line += row.RowsNow() ? Count(*row.RowsNow(), QStringLiteral("row"), QStringLiteral("rows")) + QStringLiteral(" now")
                          : QStringLiteral("rows now unknown");
    line += QStringLiteral(", ");
    if (row.IsChecked()) {
        const QString& changes = row.ChangesText();
        line += QStringLiteral("ticked, ") + (changes.isEmpty() ? QStringLiteral("not planned") : changes);
        // The changes text is made into a phrase: "3 columns" becomes "ticked, 3 columns change".
        // An empty text and "nothing changes" are left out, as "change" after them would make no
        // sense.
        if (!changes.isEmpty() && changes != u"nothing changes")
            line += QStringLiteral(" change");
    } else {
        line += row.LooksPersonal() ? QStringLiteral("not ticked, looks personal") : QStringLiteral("not ticked");
    }
    // The reason a table is left out takes the place of its notes. Otherwise at most the first
    // three notes are added, which keeps the entry short.
    if (!row.SkippedWhy().isEmpty())
        line += QStringLiteral("; left out: ") + row.SkippedWhy();
    else if (!row.Notes().isEmpty())
        line += QStringLiteral("; ") + row.Notes().mid(0, 3).join(QStringLiteral("; "));
    return line;
}

QString ColumnLines(const ScrambleTableViewModel& row) {
    if (!row.IsChecked())
        return row.Name() + QStringLiteral(" is not ticked, so the scramble leaves it as it is.");
    // A ticked table can be without column rows, for instance when the plan skips it, and the
    // reason is added when there is one.
    if (!row.HasColumns()) {
        return row.Name() + QStringLiteral(" is ticked but not planned") +
               (row.SkippedWhy().isEmpty() ? QString() : QStringLiteral(": ") + row.SkippedWhy()) + u'.';
    }
    QStringList lines{QStringLiteral("How the scramble changes ") + row.Name() + u':'};
    for (const ScrambleColumnViewModel* column : row.Columns()) {
        lines << column->Name() + u' ' + column->TypeText() + QStringLiteral(": ") + RuleOf(*column) +
                     QStringLiteral("; ") + column->Why();
    }
    return lines.join(u'\n');
}

ScrambleTableViewModel* Find(const WorkspaceViewModel& workspace, const QString& name) {
    QString wanted = name.trimmed();
    // Bracketed names are accepted this way: [dbo].[Person] becomes dbo.Person.
    wanted.remove(u'[').remove(u']');
    // Catches a name made of nothing but brackets as well as a blank one, which is why it comes
    // after they are removed.
    if (wanted.isEmpty())
        return nullptr;
    // The dot in front makes a bare name match a whole last part: "Person" finds dbo.Person but
    // not dbo.SalesPerson.
    const QString tail = u'.' + wanted;
    for (ScrambleTableViewModel* row : workspace.TableList()->Tables()) {
        // The first match in list order wins, so with dbo.Person and hr.Person a bare "Person"
        // gives whichever is listed first; a schema-qualified name tells them apart.
        if (row->Name().compare(wanted, Qt::CaseInsensitive) == 0 || row->Name().endsWith(tail, Qt::CaseInsensitive))
            return row;
    }
    return nullptr;
}

}  // namespace Vantrel::App::Actions::VeilworkActions
