#include "app/Workspace/WorkspaceViewModel.h"

#include "Core/Diagnostics/Failures.h"
#include "Desktop/Errors/ErrorText.h"
#include "Desktop/Settings/StoreFile.h"
#include "Desktop/ViewModels/WholeNumber.h"
#include "Platform/Types/InvariantText.h"
#include "Veilwork/ScramblePlanner.h"
#include "Veilwork/VeilworkException.h"
#include "Veilwork/VeilworkService.h"
#include "app/Services/ScrambleStore.h"
#include "app/Services/VeilworkServices.h"

#include <QSet>

#include <algorithm>
#include <future>
#include <limits>

namespace Vantrel::App::Workspace {

using Core::Diagnostics::Failures::Guard;
using Platform::Decimal;
using Platform::InvariantText::EqualsIgnoreCase;
using Platform::InvariantText::ToUpper;
using Desktop::ViewModels::AsyncCommand;
using Desktop::ViewModels::Command;
using Desktop::ViewModels::CommandBase;
using Desktop::ViewModels::ObjectListModel;
namespace WholeNumber = Desktop::ViewModels::WholeNumber;
using Veilwork::ColumnScramble;
using Veilwork::NameMap;
using Veilwork::ScrambleOptions;
using Veilwork::TablePlan;
using Veilwork::TableScramble;

WorkspaceViewModel::WorkspaceViewModel(Services::VeilworkServices& hub, IConfirmationWindow& confirmation,
                                     Services::SavedScramble scramble, QObject* parent)
        : ViewModelBase(parent), hub_(hub), confirmation_(confirmation), scramble_(std::move(scramble)) {
    tableList_ = new ObjectListModel<ScrambleTableViewModel>(this);
    shownList_ = new ShownListModel(*tableList_, this);

    // The stored settings are shown as stored, also where a box would not
    // offer them: nothing is written back until the user changes one.
    const ScrambleOptions& options = scramble_.Options;
    constructing_ = true;
    seed_ = options.Seed;
    locales_ = LocaleChoice::All();
    const auto known = std::find_if(locales_.begin(), locales_.end(),
                                    [&options](const LocaleChoice& choice) { return choice.Key == options.Locale; });
    if (known == locales_.end())
        locales_.push_back({options.Locale, options.Locale});
    selectedLocale_ = *std::find_if(locales_.begin(), locales_.end(),
                                    [&options](const LocaleChoice& choice) { return choice.Key == options.Locale; });
    batchSize_ = options.BatchSize;
    fireTriggers_ = options.FireTriggers;
    constructing_ = false;

    read_ = new AsyncCommand([this](std::stop_token stop) { return ReadAsync(std::move(stop)); },
                             [this] { return !isBusy_; }, this);
    preview_command_ = new AsyncCommand([this](std::stop_token stop) { return PreviewAsync(std::move(stop)); },
                                        [this] { return CanPreview(); }, this);
    scramble_command_ = new AsyncCommand([this](std::stop_token stop) { return ScrambleAsync(std::move(stop)); },
                                         [this] { return CanScramble(); }, this);
    reset_ = Command::Make(
        this, [this] { ResetColumns(); }, [this] { return CanResetColumns(); });
    tickSuggested_ = Command::Make(
        this, [this] { TickSuggested(); }, [this] { return CanTickSuggested(); });
    stop_ = Command::Make(
        this,
        [this] {
            for (AsyncCommand* command : {read_, preview_command_, scramble_command_})
                if (command->Running())
                    command->CancelCommand()->execute();
        },
        [this] { return read_->Running() || preview_command_->Running() || scramble_command_->Running(); });
    for (AsyncCommand* command : {read_, preview_command_, scramble_command_})
        connect(command, &AsyncCommand::RunningChanged, stop_, &Command::Reevaluate);
}

WorkspaceViewModel::~WorkspaceViewModel() = default;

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
        {QStringLiteral("tickHint"), QStringLiteral("Tick the table to scramble it and choose how its columns change.")},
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

void WorkspaceViewModel::SetScramble(Services::SavedScramble scramble) {
    if (scramble == scramble_)
        return;
    scramble_ = std::move(scramble);
    emit ScrambleChanged();
}

// ---- Run settings

void WorkspaceViewModel::SetSeed(const std::optional<Decimal>& value) {
    const std::optional<int32_t> seed = WholeNumber::Whole(value);
    if (seed == seed_)
        return;
    seed_ = seed;
    emit SeedChanged();
    if (constructing_)
        return;
    ScrambleOptions options = scramble_.Options;
    options.Seed = seed_;
    Change(options);
}

QVariant WorkspaceViewModel::SeedValue() const { return WholeNumber::ToVariant(seed_); }

void WorkspaceViewModel::SetSeedValue(const QVariant& value) {
    Guard([&] { SetSeed(WholeNumber::FromVariant(value)); });
}

QStringList WorkspaceViewModel::LocaleLabels() const {
    QStringList labels;
    for (const LocaleChoice& choice : locales_)
        labels.append(choice.Label);
    return labels;
}

void WorkspaceViewModel::SetSelectedLocale(const std::optional<LocaleChoice>& choice) {
    if (!choice || choice == selectedLocale_)
        return;
    selectedLocale_ = choice;
    emit SelectedLocaleChanged();
    if (constructing_)
        return;
    ScrambleOptions options = scramble_.Options;
    options.Locale = choice->Key;
    Change(options);
}

int WorkspaceViewModel::SelectedLocaleIndex() const {
    for (size_t i = 0; i < locales_.size(); ++i)
        if (selectedLocale_ == locales_[i])
            return int(i);
    return -1;
}

void WorkspaceViewModel::SetSelectedLocaleIndex(int index) {
    if (index >= 0 && index < int(locales_.size()))
        Guard([&] { SetSelectedLocale(locales_[size_t(index)]); });
}

void WorkspaceViewModel::SetBatchSize(const std::optional<Decimal>& value) {
    // Coerced here, so the box shows what is stored and nothing is written twice.
    static const Decimal max(std::numeric_limits<int32_t>::max());
    const int32_t size = !value || *value < Decimal::One
                             ? ScrambleOptions().BatchSize
                             : Decimal::Min(WholeNumber::RoundHalfEven(*value), max).ToInt32();
    if (size == batchSize_)
        return;
    batchSize_ = size;
    emit BatchSizeChanged();
    if (constructing_)
        return;
    ScrambleOptions options = scramble_.Options;
    options.BatchSize = batchSize_;
    Change(options);
}

void WorkspaceViewModel::SetBatchSizeValue(const QVariant& value) {
    Guard([&] { SetBatchSize(WholeNumber::FromVariant(value)); });
}

void WorkspaceViewModel::SetFireTriggers(bool fire) {
    if (fire == fireTriggers_)
        return;
    fireTriggers_ = fire;
    emit FireTriggersChanged();
    if (constructing_)
        return;
    ScrambleOptions options = scramble_.Options;
    options.FireTriggers = fire;
    Guard([&] { Change(options); });
}

// ---- Tables

void WorkspaceViewModel::ShowTables() {
    if (!schema_)
        return;
    const QString remembered = selected_ ? selected_->Name() : QString();
    const ScrambleOptions& options = scramble_.Options;
    auto changed = [this](ScrambleTableViewModel& row) { Guard([&] { OnTableChanged(row); }); };

    // In full-name order, ignoring case: the names are folded once, by the rows.
    std::vector<ScrambleTableViewModel*> rows;
    QHash<QString, ScrambleTableViewModel*> byName;
    QHash<const Sql::Schema::TableInfo*, ScrambleTableViewModel*> byTable;
    rows.reserve(schema_->Tables.size());
    byName.reserve(qsizetype(schema_->Tables.size()));
    byTable.reserve(qsizetype(schema_->Tables.size()));
    for (const Sql::Schema::TableInfo& table : schema_->Tables) {
        std::optional<int64_t> count;
        if (table.Space)
            count = table.Space->Rows;
        const QString name = table.FullName();
        auto* row = new ScrambleTableViewModel(name, count, changed);
        row->Tick(options.Tables.Contains(name));
        byName.insert(row->Folded(), row);
        byTable.insert(&table, row);
        rows.push_back(row);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ScrambleTableViewModel* a, const ScrambleTableViewModel* b) {
                         return a->Folded() < b->Folded();
                     });
    // Stored tables the database no longer has follow, ticked; the plan
    // names each as a problem until it is cleared.
    for (const auto& entry : options.Tables) {
        if (byName.contains(ToUpper(entry.first)))
            continue;
        auto* row = new ScrambleTableViewModel(entry.first, std::nullopt, changed);
        row->Tick(true);
        byName.insert(row->Folded(), row);
        rows.push_back(row);
    }

    ScrambleTableViewModel* old = selected_;
    selected_ = nullptr;
    withColumns_ = nullptr;
    plan_.reset();
    index_ = {};
    tables_ = rows;
    rowsByName_ = std::move(byName);
    rowsByTable_ = std::move(byTable);
    tableList_->Reset(std::move(rows));
    ApplyFilter();

    ScrambleTableViewModel* pick = nullptr;
    if (!remembered.isNull())
        pick = rowsByName_.value(ToUpper(remembered));
    if (!pick) {
        const auto ticked = std::find_if(tables_.begin(), tables_.end(), [](auto* row) { return row->IsChecked(); });
        pick = ticked != tables_.end() ? *ticked : tables_.empty() ? nullptr : tables_.front();
    }
    if (pick) {
        SetSelectedTable(pick);
    } else if (old) {
        emit SelectedTableChanged();
        emit ShowsPickHintChanged();
        emit SelectedShownIndexChanged();
    }
    PlanAgain(true);
}

void WorkspaceViewModel::SetFilter(const QString& filter) {
    if (filter == filter_)
        return;
    filter_ = filter;
    emit FilterChanged();
    ApplyFilter();
}

void WorkspaceViewModel::ApplyFilter() {
    const QString folded = ToUpper(filter_.trimmed());
    std::vector<int> places;
    shownTables_.clear();
    for (size_t i = 0; i < tables_.size(); ++i) {
        ScrambleTableViewModel* row = tables_[i];
        const bool shown = folded.isEmpty() || row->Folded().contains(folded);
        row->SetIsShown(shown);
        if (shown) {
            places.push_back(int(i));
            shownTables_.push_back(row);
        }
    }
    shownList_->Show(std::move(places));
    emit SelectedShownIndexChanged();
    emit AllTickedChanged();
}

void WorkspaceViewModel::SetSelectedTable(ScrambleTableViewModel* row) {
    if (row == selected_)
        return;
    selected_ = row;
    emit SelectedTableChanged();
    emit ShowsPickHintChanged();
    emit SelectedShownIndexChanged();
    SetPreview(nullptr);
    Guard([&] { ShowColumns(true); });
    Requery({preview_command_, reset_});
}

int WorkspaceViewModel::SelectedShownIndex() const { return selected_ ? shownList_->indexOf(selected_) : -1; }

void WorkspaceViewModel::selectNearby(int offset) {
    if (shownTables_.empty())
        return;
    const int last = int(shownTables_.size()) - 1;
    const int at = SelectedShownIndex();
    const int to = at < 0 ? (offset < 0 ? last : 0) : std::clamp(at + offset, 0, last);
    SetSelectedTable(shownTables_[size_t(to)]);
}

std::optional<bool> WorkspaceViewModel::AllTicked() const {
    std::vector<bool> ticks;
    ticks.reserve(shownTables_.size());
    for (const ScrambleTableViewModel* row : shownTables_)
        ticks.push_back(row->IsChecked());
    return TickState(ticks);
}

void WorkspaceViewModel::SetAllTicked(const std::optional<bool>& value) {
    const std::optional<bool> now = AllTicked();
    TickAll(now ? value.value_or(false) : true);
}

QVariant WorkspaceViewModel::AllTickedValue() const {
    const std::optional<bool> state = AllTicked();
    return state ? QVariant(*state) : QVariant::fromValue(nullptr);
}

void WorkspaceViewModel::SetAllTickedValue(const QVariant& value) {
    Guard([&] {
        SetAllTicked(value.isNull() || !value.isValid() ? std::nullopt : std::optional<bool>(value.toBool()));
    });
}

int WorkspaceViewModel::AllTickedState() const {
    const std::optional<bool> state = AllTicked();
    return !state ? Qt::PartiallyChecked : *state ? Qt::Checked : Qt::Unchecked;
}

void WorkspaceViewModel::TickAll(bool ticked) {
    QStringList names;
    names.reserve(qsizetype(shownTables_.size()));
    for (ScrambleTableViewModel* row : shownTables_) {
        row->Tick(ticked);
        names.append(row->Name());
    }
    Change(WithTables(scramble_.Options, names, ticked));
}

void WorkspaceViewModel::TickSuggested() {
    if (!plan_)
        return;
    QStringList names;
    for (const QString& name : plan_->Suggested) {
        if (ScrambleTableViewModel* row = rowsByName_.value(ToUpper(name)))
            row->Tick(true);
        names.append(name);
    }
    Change(WithTables(scramble_.Options, names, true));
}

void WorkspaceViewModel::ResetColumns() {
    if (!selected_ || !selected_->IsChecked())
        return;
    Change(WithTable(scramble_.Options, selected_->Name(), true, true));
    ShowColumns(true);
}

// ---- Commands' rules

bool WorkspaceViewModel::CanPreview() const {
    if (isBusy_ || !selected_ || !plan_)
        return false;
    const TablePlan* plan = PlanOf(*selected_);
    return plan && ScrambleTableViewModel::ChangedCount(*plan) > 0;
}

bool WorkspaceViewModel::CanScramble() const { return !isBusy_ && plan_ && plan_->CanScramble(); }

bool WorkspaceViewModel::CanResetColumns() const {
    if (isBusy_ || !selected_)
        return false;
    const std::optional<TableScramble>* entry = scramble_.Options.Tables.Find(selected_->Name());
    return entry && *entry && !(*entry)->Columns.empty();
}

bool WorkspaceViewModel::CanTickSuggested() const { return !isBusy_ && !suggested_.isNull(); }

void WorkspaceViewModel::Requery(std::initializer_list<CommandBase*> commands) {
    for (CommandBase* command : commands)
        command->Reevaluate();
}

// ---- Writing choices back

void WorkspaceViewModel::OnTableChanged(ScrambleTableViewModel& row) {
    Change(WithTable(scramble_.Options, row.Name(), row.IsChecked(), false));
    emit AllTickedChanged();
}

void WorkspaceViewModel::OnColumnChanged(ScrambleColumnViewModel& row) {
    if (selected_)
        Change(WithColumn(scramble_.Options, selected_->Name(), row.Name(), row.Settings()));
}

void WorkspaceViewModel::Change(const ScrambleOptions& options) {
    SetScramble({scramble_.Target, options});
    SetMessage(QString());
    // The list file is written on a thread of its own (never the pool's,
    // which a long run may fill) while the plan is made here; nothing else
    // touches the store until the write has ended.
    std::future<void> saved = std::async(std::launch::async, [store = hub_.Store, scramble = scramble_] {
        store->Save(scramble);
    });
    PlanAgain(false);
    try {
        saved.get();
    } catch (const Desktop::Settings::FileAccessException& failure) {
        SetError(QStringLiteral("Could not save the scramble: ") + Desktop::Errors::ErrorText::Short(failure));
    }
}

ScrambleOptions WorkspaceViewModel::WithTable(const ScrambleOptions& options, const QString& table, bool ticked,
                                             bool reset) {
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

ScrambleOptions WorkspaceViewModel::WithTables(const ScrambleOptions& options, const QStringList& names, bool ticked) {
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

ScrambleOptions WorkspaceViewModel::WithColumn(const ScrambleOptions& options, const QString& table,
                                              const QString& column, const std::optional<ColumnScramble>& setting) {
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

std::optional<bool> WorkspaceViewModel::TickState(const std::vector<bool>& ticks) {
    const auto ticked = std::count(ticks.begin(), ticks.end(), true);
    if (ticked == 0)
        return false;
    if (ticked == std::ssize(ticks))
        return true;
    return std::nullopt;
}

// ---- Planning

const TablePlan* WorkspaceViewModel::PlanOf(const ScrambleTableViewModel& row) const {
    return index_.Tables.value(&row);
}

void WorkspaceViewModel::PlanAgain(bool rebuild) {
    if (!schema_)
        return;
    const ScrambleOptions& options = scramble_.Options;
    QStringList problems;
    index_ = {};
    try {
        Veilwork::VeilworkService::Locale(options);
        plan_ = Veilwork::ScramblePlanner::Plan(*schema_, options, Today());
        for (const QString& problem : plan_->Problems)
            problems.append(problem);
    } catch (const Veilwork::VeilworkException& failure) {
        plan_.reset();
        problems = QStringList{failure.Message()};
    }
    if (plan_) {
        // The plan refers to the schema's own table records: found by address.
        for (const TablePlan& table : plan_->Tables)
            if (ScrambleTableViewModel* row = rowsByTable_.value(&table.Table.Get()))
                index_.Tables.insert(row, &table);
        for (const Veilwork::SkippedTable& skipped : plan_->Skipped)
            if (!index_.Skipped.contains(ToUpper(skipped.Table)))
                index_.Skipped.insert(ToUpper(skipped.Table), &skipped);
        for (const QString& suggested : plan_->Suggested)
            index_.Suggested.insert(ToUpper(suggested), true);
    }
    for (ScrambleTableViewModel* row : tables_)
        row->ApplyPlan(PlanOf(*row), index_.Skipped.value(row->Folded()), index_.Suggested.contains(row->Folded()));
    SetProblems(problems);
    SetSummary(plan_ ? PlanText(*plan_) : QString());
    SetSuggested(plan_ ? SuggestedText(*plan_) : QString());
    SetTickSuggestedText(plan_ && plan_->Suggested.size() == 1 ? QStringLiteral("Tick it")
                                                               : QStringLiteral("Tick them"));
    SetPreview(nullptr);
    ShowColumns(rebuild);
    emit AllTickedChanged();
    Requery({preview_command_, scramble_command_, reset_, tickSuggested_});
}

void WorkspaceViewModel::ShowColumns(bool rebuild) {
    if (withColumns_ && withColumns_ != selected_) {
        withColumns_->SetColumns(nullptr);
        withColumns_ = nullptr;
    }
    if (!selected_)
        return;
    const TablePlan* plan = selected_->IsChecked() ? PlanOf(*selected_) : nullptr;
    if (!plan) {
        selected_->SetColumns(nullptr);
        withColumns_ = nullptr;
        return;
    }
    ColumnListModel* shown = selected_->ColumnList();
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
    const std::optional<TableScramble>* entry = scramble_.Options.Tables.Find(selected_->Name());
    const NameMap<ColumnScramble> stored = entry && *entry ? (*entry)->Columns : NameMap<ColumnScramble>();
    auto changed = [this](ScrambleColumnViewModel& row) { Guard([&] { OnColumnChanged(row); }); };
    std::vector<ScrambleColumnViewModel*> rows;
    rows.reserve(plan->Columns.size());
    for (const Veilwork::ColumnPlan& column : plan->Columns) {
        const ColumnScramble* setting = stored.Find(column.Name());
        rows.push_back(new ScrambleColumnViewModel(column, Veilwork::ScramblePlanner::Choices(*plan, column),
                                                   setting ? std::optional(*setting) : std::nullopt, changed));
    }
    auto* list = new ColumnListModel();
    list->Reset(std::move(rows));
    selected_->SetColumns(list);
    withColumns_ = selected_;
}

// ---- Observable state

void WorkspaceViewModel::SetSummary(const QString& summary) { Set(summary_, summary, &WorkspaceViewModel::SummaryChanged); }

void WorkspaceViewModel::SetSuggested(const QString& suggested) {
    if (Set(suggested_, suggested, &WorkspaceViewModel::SuggestedChanged))
        tickSuggested_->Reevaluate();
}

void WorkspaceViewModel::SetTickSuggestedText(const QString& text) {
    Set(tickSuggestedText_, text, &WorkspaceViewModel::TickSuggestedTextChanged);
}

void WorkspaceViewModel::SetProblems(const QStringList& problems) {
    Set(problems_, problems, &WorkspaceViewModel::ProblemsChanged);
}

void WorkspaceViewModel::SetPreview(ScramblePreviewViewModel* preview) {
    if (preview == preview_)
        return;
    ScramblePreviewViewModel* old = preview_;
    preview_ = preview;
    if (preview_)
        preview_->setParent(this);
    emit PreviewChanged();
    if (old)
        old->deleteLater();
}

void WorkspaceViewModel::SetDetailTab(int tab) { Set(detailTab_, tab, &WorkspaceViewModel::DetailTabChanged); }

void WorkspaceViewModel::SetProgress(const QString& progress) {
    Set(progress_, progress, &WorkspaceViewModel::ProgressChanged);
}

void WorkspaceViewModel::SetError(const QString& error) { Set(error_, error, &WorkspaceViewModel::ErrorChanged); }

void WorkspaceViewModel::SetMessage(const QString& message) {
    Set(message_, message, &WorkspaceViewModel::MessageChanged);
}

void WorkspaceViewModel::SetIsBusy(bool busy) {
    if (Set(isBusy_, busy, &WorkspaceViewModel::IsBusyChanged))
        Requery({read_, preview_command_, scramble_command_, reset_, tickSuggested_});
}

void WorkspaceViewModel::SetIsScrambling(bool scrambling) {
    Set(isScrambling_, scrambling, &WorkspaceViewModel::IsScramblingChanged);
}

}  // namespace Vantrel::App::Workspace
