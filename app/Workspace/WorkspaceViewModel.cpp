/*
 * Turns the user's edits of a saved scramble into new options, and keeps the table list, the plan,
 * the column rows and the commands in step with them. An edit builds a changed copy of the options
 * and passes it to Change, which stores it, saves it and plans again. A read enters through
 * ShowSchema, which replaces the schema and shows the tables anew before planning. The column rows
 * and the preview belong to the selected table, so a new plan or another selection refreshes or
 * drops them. Until a schema has come in, an edit is saved but not planned.
 */
#include "app/Workspace/WorkspaceViewModel.h"

#include "Core/Diagnostics/Failures.h"
#include "Desktop/Errors/ErrorText.h"
#include "Desktop/Settings/StoreFile.h"
#include "Platform/Types/InvariantText.h"
#include "Sql/Schema/DatabaseSchema.h"
#include "Veilwork/ScramblePlanner.h"
#include "Veilwork/ScramblePreview.h"
#include "app/Services/ScrambleStore.h"
#include "app/Services/VeilworkServices.h"
#include "app/Workspace/OptionEdits.h"
#include "app/Workspace/ScrambleColumnViewModel.h"

#include <future>

namespace Vantrel::App::Workspace {

using Core::Diagnostics::Failures::Guard;
using Desktop::ViewModels::AsyncCommand;
using Desktop::ViewModels::Command;
using Desktop::ViewModels::CommandBase;
using Platform::InvariantText::EqualsIgnoreCase;
using Veilwork::ColumnScramble;
using Veilwork::NameMap;
using Veilwork::ScrambleOptions;
using Veilwork::TablePlan;
using Veilwork::TableScramble;

WorkspaceViewModel::WorkspaceViewModel(Services::VeilworkServices& hub, IConfirmationWindow& confirmation,
                                       Services::SavedScramble scramble, QObject* parent)
        : ViewModelBase(parent), hub_(hub), scramble_(std::move(scramble)) {
    // The stored settings are shown as stored, also where a box would not
    // offer them: nothing is written back until the user changes one.
    settings_ = new RunSettingsViewModel(scramble_.Options, this);
    // These parts are made before flows_, whose constructor call dereferences their pointers. The
    // pointers have no default value, so the order of these lines matters.
    tables_ = new TableListViewModel(this);
    planning_ = new PlanViewModel(this);
    status_ = new StatusViewModel(this);
    flows_ = new WorkspaceFlows(*this, *planning_, *tables_, *status_, hub_, confirmation, this);

    // Needs only an idle workspace, not a schema or a selection, since a read is what brings the
    // first schema in.
    read_ = new AsyncCommand([this](std::stop_token stop) { return flows_->ReadAsync(std::move(stop)); },
                             [this] { return !status_->IsBusy(); }, this);
    preview_command_ = new AsyncCommand([this](std::stop_token stop) { return flows_->PreviewAsync(std::move(stop)); },
                                        [this] { return CanPreview(); }, this);
    scramble_command_ =
        new AsyncCommand([this](std::stop_token stop) { return flows_->ScrambleAsync(std::move(stop)); },
                         [this] { return CanScramble(); }, this);
    reset_ = Command::Make(
        this, [this] { ResetColumns(); }, [this] { return CanResetColumns(); });
    tickSuggested_ = Command::Make(
        this, [this] { TickSuggested(); }, [this] { return CanTickSuggested(); });
    // Offered while one of the three runs is going, and passes the stop on to that run's own
    // cancel command. The commands are looked at when Stop is pressed, so it needs no record of
    // which one was started.
    stop_ = Command::Make(
        this,
        [this] {
            for (AsyncCommand* command : {read_, preview_command_, scramble_command_})
                if (command->Running())
                    command->CancelCommand()->execute();
        },
        [this] { return read_->Running() || preview_command_->Running() || scramble_command_->Running(); });
    // Stop depends on Running and not on IsBusy, so it listens to each command itself and is left
    // out of the busy requery below.
    for (AsyncCommand* command : {read_, preview_command_, scramble_command_})
        connect(command, &AsyncCommand::RunningChanged, stop_, &Command::Reevaluate);

    // WriteTo gets a copy of the current options, so whatever it leaves alone keeps its stored
    // value, and scramble_ itself changes only inside Change.
    connect(settings_, &RunSettingsViewModel::Edited, this, [this] {
        Guard([this] {
            ScrambleOptions options = scramble_.Options;
            settings_->WriteTo(options);
            Change(options);
        });
    });
    connect(tables_, &TableListViewModel::TicksEdited, this, &WorkspaceViewModel::OnTicksEdited);
    connect(tables_, &TableListViewModel::SelectedTableChanged, this, &WorkspaceViewModel::OnSelectedTable);
    connect(planning_, &PlanViewModel::SuggestedChanged, tickSuggested_, &Command::Reevaluate);
    // The conditions of these five commands all ask IsBusy, so they are asked again whenever it
    // flips.
    connect(status_, &StatusViewModel::IsBusyChanged, this, [this] {
        Requery({read_, preview_command_, scramble_command_, reset_, tickSuggested_});
    });
}

WorkspaceViewModel::~WorkspaceViewModel() = default;

// Built anew on each call with the same content, as no entry depends on the workspace's state.
// Several tips describe how a run behaves, such as the rollback on cancel, so a change to that
// behaviour needs its wording changed here too.
QVariantMap WorkspaceViewModel::Texts() const {
    return {
        {QStringLiteral("database"), QStringLiteral("DATABASE")},
        {QStringLiteral("databaseTip"),
         QStringLiteral("The test or dev copy the scramble changes. Double-click to pick another.")},
        {QStringLiteral("seed"), QStringLiteral("Seed")},
        {QStringLiteral("seedPlaceholder"), QStringLiteral("New each run")},
        {QStringLiteral("seedTip"),
         QStringLiteral("The number every scrambled value is worked out from: the same seed turns the same value "
                        "into the same result each run. Leave it empty for a new one each run, so nobody can check "
                        "a guess against the copy.")},
        {QStringLiteral("language"), QStringLiteral("Language")},
        {QStringLiteral("languageTip"),
         QStringLiteral("The language fake names, addresses and phone numbers are made in")},
        {QStringLiteral("batchSize"), QStringLiteral("Rows at a time")},
        {QStringLiteral("batchSizeTip"), QStringLiteral("The rows read and worked out at a time. Each table still "
                                                        "changes in one go at the end.")},
        {QStringLiteral("fireTriggers"), QStringLiteral("Let triggers fire")},
        {QStringLiteral("fireTriggersTip"),
         QStringLiteral("Let the tables' triggers fire as rows change. By default they are turned off while their "
                        "tables change.")},
        {QStringLiteral("readAgain"), QStringLiteral("Read again")},
        {QStringLiteral("readAgainTip"),
         QStringLiteral("Read the database's tables and rows again (F5). This only reads.")},
        {QStringLiteral("cancel"), QStringLiteral("Cancel")},
        {QStringLiteral("cancelTip"),
         QStringLiteral("Stop what is running. A table being scrambled is rolled back and left as it was; tables "
                        "already scrambled stay scrambled.")},
        {QStringLiteral("previewRows"), QStringLiteral("Preview rows")},
        {QStringLiteral("previewRowsTip"),
         QStringLiteral("Show the picked table's first rows before and after. Nothing is written.")},
        {QStringLiteral("scramble"), QStringLiteral("Scramble...")},
        {QStringLiteral("scrambleTip"),
         QStringLiteral("Scramble the copy in place now, one table at a time. Asks first, and asks for the "
                        "database's name.")},
        {QStringLiteral("tickSuggestedTip"), QStringLiteral("Tick every table that looks personal")},
        {QStringLiteral("tickAllTip"), QStringLiteral("Tick or clear every table on show")},
        {QStringLiteral("tables"), QStringLiteral("TABLES")},
        {QStringLiteral("filterPlaceholder"), QStringLiteral("Filter by name")},
        {QStringLiteral("tickTableTip"), QStringLiteral("Tick to scramble this table")},
        {QStringLiteral("changesTip"), QStringLiteral("How many of its columns change")},
        {QStringLiteral("pickHint"), QStringLiteral("Pick a table to see how its columns change.")},
        {QStringLiteral("resetColumns"), QStringLiteral("Set every column back to automatic")},
        {QStringLiteral("tickHint"),
         QStringLiteral("Tick the table to scramble it and choose how its columns change.")},
        {QStringLiteral("columnsTab"), QStringLiteral("Columns")},
        {QStringLiteral("previewTab"), QStringLiteral("Preview")},
        {QStringLiteral("columnHeader"), QStringLiteral("COLUMN")},
        {QStringLiteral("changesByHeader"), QStringLiteral("CHANGES BY")},
        {QStringLiteral("settingHeader"), QStringLiteral("SETTING")},
        {QStringLiteral("valuePlaceholder"), QStringLiteral("The value every row gets")},
        {QStringLiteral("keepPlaceholder"), QStringLiteral("4")},
        {QStringLiteral("keepLabel"), QStringLiteral("characters kept at the end")},
        {QStringLiteral("percentPlaceholder"), QStringLiteral("10")},
        {QStringLiteral("percentLabel"), QStringLiteral("in a hundred, at most")},
        {QStringLiteral("daysPlaceholder"), QStringLiteral("365")},
        {QStringLiteral("daysLabel"), QStringLiteral("days, at most")},
        {QStringLiteral("noPreview"),
         QStringLiteral("Preview rows shows the table's first rows before and after. Nothing is written.")},
    };
}

QString WorkspaceViewModel::Title() const { return scramble_.Target.Database; }

QString WorkspaceViewModel::Detail() const { return Services::VeilworkServices::Describe(scramble_.Target); }

// An equal scramble raises no signal. Change still saves and plans in that case, because it does
// not ask whether anything differed.
void WorkspaceViewModel::SetScramble(Services::SavedScramble scramble) {
    if (scramble == scramble_)
        return;
    scramble_ = std::move(scramble);
    emit ScrambleChanged();
}

// ---- What the flows show

void WorkspaceViewModel::ShowSchema(Sql::Schema::DatabaseSchema schema) {
    // A new schema object replaces the old one, which is never altered in place: whoever took the
    // earlier pointer through SharedSchema goes on reading a complete, unchanged schema.
    schema_ = std::make_shared<const Sql::Schema::DatabaseSchema>(std::move(schema));
    ShowTables();
}

// The preview is set before the tab turns, so a listener to DetailTabChanged already finds the new
// one.
void WorkspaceViewModel::ShowPreview(const Veilwork::ScramblePreview& preview) {
    SetPreview(new ScramblePreviewViewModel(preview));
    SetDetailTab(1);
}

void WorkspaceViewModel::ShowTables() {
    if (!schema_)
        return;
    // Forgotten without a call on the row, and before the list is shown anew: ShowColumns would
    // otherwise call SetColumns on a row the new list may no longer hold.
    withColumns_ = nullptr;
    // Cleared before Show, because a selection change during it runs OnSelectedTable, which would
    // look up columns in the plan of the earlier tables.
    planning_->Clear();
    tables_->Show(*schema_, scramble_.Options);
    PlanAgain(true);
}

// ---- Edits

void WorkspaceViewModel::OnSelectedTable() {
    // The preview shows the table selected before. The options have not changed, so nothing is
    // planned again here; only the column rows are made for the new table.
    SetPreview(nullptr);
    Guard([&] { ShowColumns(true); });
    // Only these two commands depend on the selection; scrambling and ticking the suggested tables
    // concern the whole plan.
    Requery({preview_command_, reset_});
}

// All names of one user action go into one Change, so ticking 50 tables at once costs one write
// and one plan, not 50.
void WorkspaceViewModel::OnTicksEdited(const QStringList& names, bool ticked) {
    Guard([&] {
        Change(OptionEdits::WithTables(scramble_.Options, names, ticked));
        tables_->AnnounceTicks();
    });
}

// The setting is stored under the selected table's name. That is the right table because
// ShowColumns lets only the selected row hold column rows.
void WorkspaceViewModel::OnColumnChanged(ScrambleColumnViewModel& row) {
    if (const ScrambleTableViewModel* selected = tables_->SelectedTable())
        Change(OptionEdits::WithColumn(scramble_.Options, selected->Name(), row.Name(), row.Settings()));
}

void WorkspaceViewModel::TickSuggested() {
    const std::optional<Veilwork::ScramblePlan>& plan = planning_->Plan();
    if (!plan)
        return;
    // Collected before Change is called, since Change makes the plan again and `plan` refers to
    // the one planning_ holds.
    QStringList names;
    for (const QString& name : plan->Suggested) {
        if (ScrambleTableViewModel* row = tables_->Named(name))
            row->Tick(true);
        // Added also when the list has no row of that name, so the options take in every suggested
        // table.
        names.append(name);
    }
    Change(OptionEdits::WithTables(scramble_.Options, names, true));
}

void WorkspaceViewModel::ResetColumns() {
    const ScrambleTableViewModel* selected = tables_->SelectedTable();
    if (!selected || !selected->IsChecked())
        return;
    Change(OptionEdits::WithTable(scramble_.Options, selected->Name(), true, true));
    // Change has refreshed the rows in place, which hands them only the new plan. Making them
    // again also hands each row its stored setting, which is now none.
    ShowColumns(true);
}

void WorkspaceViewModel::Change(const ScrambleOptions& options) {
    // Copied into a new SavedScramble before scramble_ is assigned, so `options` may even refer to
    // scramble_.Options. From here on scramble_ is the state that is saved and planned, and it
    // stays changed if the write fails.
    SetScramble({scramble_.Target, options});
    status_->SetMessage(QString());
    // The list file is written on a thread of its own (never the pool's,
    // which a long run may fill) while the plan is made here; nothing else
    // touches the store until the write has ended.
    std::future<void> saved =
        std::async(std::launch::async, [store = hub_.Store, scramble = scramble_] { store->Save(scramble); });
    // Asks for no rebuild, so an edit made in a column row normally keeps that row while its own
    // callback is still running. If planning throws, the destructor of the std::async future still
    // waits for the write to end.
    PlanAgain(false);
    try {
        // Waits for the write, so the writes of two edits never overlap, and rethrows what Save
        // threw. A file failure becomes the error line; any other exception goes on to the caller.
        saved.get();
    } catch (const Desktop::Settings::FileAccessException& failure) {
        status_->SetError(QStringLiteral("Could not save the scramble: ") + Desktop::Errors::ErrorText::Short(failure));
    }
}

// ---- Commands' rules

bool WorkspaceViewModel::CanPreview() const {
    const ScrambleTableViewModel* selected = tables_->SelectedTable();
    if (status_->IsBusy() || !selected || !planning_->Plan())
        return false;
    // A table whose 12 columns all stay as they are counts 0 changes and cannot be previewed; one
    // changed column is enough.
    const TablePlan* plan = planning_->PlanOf(*selected);
    return plan && ScrambleTableViewModel::ChangedCount(*plan) > 0;
}

bool WorkspaceViewModel::CanScramble() const {
    return !status_->IsBusy() && planning_->Plan() && planning_->Plan()->CanScramble();
}

bool WorkspaceViewModel::CanResetColumns() const {
    const ScrambleTableViewModel* selected = tables_->SelectedTable();
    if (status_->IsBusy() || !selected)
        return false;
    // Find gives a pointer to an optional, so there are three ways to have nothing to reset: no
    // entry for the table, an entry without a value, or a value without column settings.
    const std::optional<TableScramble>* entry = scramble_.Options.Tables.Find(selected->Name());
    return entry && *entry && !(*entry)->Columns.empty();
}

bool WorkspaceViewModel::CanTickSuggested() const { return !status_->IsBusy() && planning_->HasSuggested(); }

void WorkspaceViewModel::Requery(std::initializer_list<CommandBase*> commands) {
    for (CommandBase* command : commands)
        command->Reevaluate();
}

// ---- Planning

void WorkspaceViewModel::PlanAgain(bool rebuild) {
    if (!schema_)
        return;
    // The plan comes first because ShowColumns and the commands' conditions read it. The preview
    // is dropped as it was worked out from the earlier options, and the commands are asked last,
    // when everything they look at is up to date.
    planning_->Make(*schema_, scramble_.Options, *tables_);
    SetPreview(nullptr);
    ShowColumns(rebuild);
    tables_->AnnounceTicks();
    Requery({preview_command_, scramble_command_, reset_, tickSuggested_});
}

void WorkspaceViewModel::ShowColumns(bool rebuild) {
    ScrambleTableViewModel* selected = tables_->SelectedTable();
    // The row selected before gives up its columns, which keeps at most one row holding them.
    if (withColumns_ && withColumns_ != selected) {
        withColumns_->SetColumns(nullptr);
        withColumns_ = nullptr;
    }
    if (!selected)
        return;
    // An unticked table is treated like one without a plan: it shows no column rows, even if the
    // plan knows it.
    const TablePlan* plan = selected->IsChecked() ? planning_->PlanOf(*selected) : nullptr;
    if (!plan) {
        selected->SetColumns(nullptr);
        withColumns_ = nullptr;
        return;
    }
    ColumnListModel* shown = selected->ColumnList();
    // Rows are kept only if the plan has the same columns in the same order, ignoring case. Rows
    // Id, Email match a plan of ID, email and are refreshed; a plan of Email, Id, or one with a
    // third column, makes them again. All names are compared before the first Apply, so a mismatch
    // leaves no row half updated.
    if (!rebuild && shown && shown->Count() == plan->Columns.Count()) {
        bool same = true;
        for (int i = 0; same && i < shown->Count(); ++i)
            same = EqualsIgnoreCase(shown->At(i)->Name(), plan->Columns[size_t(i)].Name());
        if (same) {
            for (int i = 0; i < shown->Count(); ++i)
                shown->At(i)->Apply(plan->Columns[size_t(i)]);
            return;
        }
    }
    const std::optional<TableScramble>* entry = scramble_.Options.Tables.Find(selected->Name());
    const NameMap<ColumnScramble> stored = entry && *entry ? (*entry)->Columns : NameMap<ColumnScramble>();
    auto changed = [this](ScrambleColumnViewModel& row) { Guard([&] { OnColumnChanged(row); }); };
    std::vector<ScrambleColumnViewModel*> rows;
    rows.reserve(plan->Columns.size());
    for (const Veilwork::ColumnPlan& column : plan->Columns) {
        // A column with nothing stored gets nullopt and not a default setting, so the row can tell
        // "nothing chosen" from a choice.
        const ColumnScramble* setting = stored.Find(column.Name());
        rows.push_back(new ScrambleColumnViewModel(column, Veilwork::ScramblePlanner::Choices(*plan, column),
                                                   setting ? std::optional(*setting) : std::nullopt, changed));
    }
    auto* list = new ColumnListModel();
    // Filled before the table row gets it, so the list is complete when it is first shown.
    list->Reset(std::move(rows));
    selected->SetColumns(list);
    withColumns_ = selected;
}

// ---- The selected table's detail

void WorkspaceViewModel::SetPreview(ScramblePreviewViewModel* preview) {
    // Also covers clearing when there is no preview, which happens on many edits and selections:
    // no signal is raised then. For the same pointer it keeps the shown preview from being deleted
    // below.
    if (preview == preview_)
        return;
    ScramblePreviewViewModel* old = preview_;
    preview_ = preview;
    if (preview_)
        preview_->setParent(this);
    emit PreviewChanged();
    // Deleted only after the signal, and from the event loop, so that whatever shows the old
    // preview can move to the new one first.
    if (old)
        old->deleteLater();
}

void WorkspaceViewModel::SetDetailTab(int tab) { Set(detailTab_, tab, &WorkspaceViewModel::DetailTabChanged); }

}  // namespace Vantrel::App::Workspace
