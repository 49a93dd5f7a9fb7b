/*
 * Holds the table rows of a schema, the name filter over them, the selected row and the tick state
 * of the shown ones. Show builds the rows, then filters, then selects; the later steps read what
 * the earlier ones stored, so the order matters. A row's number in tables_ is also its number in
 * the source model, and the filter hands those numbers to the shown list. Edits to ticks leave
 * through TicksEdited, one signal for each edit whether it covers one row or many.
 */
#include "app/Workspace/TableListViewModel.h"

#include "Core/Diagnostics/Failures.h"
#include "Platform/Types/InvariantText.h"
#include "Sql/Schema/DatabaseSchema.h"
#include "Veilwork/ScrambleOptions.h"
#include "app/Workspace/ShownListModel.h"

#include <algorithm>

namespace Vantrel::App::Workspace {

using Core::Diagnostics::Failures::Guard;
using Desktop::ViewModels::ObjectListModel;
using Platform::InvariantText::ToUpper;

TableListViewModel::TableListViewModel(QObject* parent)
        : ViewModelBase(parent), rows_(new ObjectListModel<ScrambleTableViewModel>(this)) {
    shown_ = new ShownListModel(*rows_, this);
}

TableListViewModel::~TableListViewModel() = default;

Desktop::ViewModels::ListModel* TableListViewModel::ShownModel() const { return shown_; }

void TableListViewModel::Show(const Sql::Schema::DatabaseSchema& schema, const Veilwork::ScrambleOptions& options) {
    // The name is copied now because the row objects are replaced below; the selection is found
    // again by name.
    const QString remembered = selected_ ? selected_->Name() : QString();
    auto changed = [this](ScrambleTableViewModel& row) { emit TicksEdited({row.Name()}, row.IsChecked()); };

    // In full-name order, ignoring case: the names are folded once, by the rows.
    std::vector<ScrambleTableViewModel*> rows;
    QHash<QString, ScrambleTableViewModel*> byName;
    QHash<const Sql::Schema::TableInfo*, ScrambleTableViewModel*> byTable;
    rows.reserve(schema.Tables.size());
    byName.reserve(qsizetype(schema.Tables.size()));
    byTable.reserve(qsizetype(schema.Tables.size()));
    for (const Sql::Schema::TableInfo& table : schema.Tables) {
        std::optional<int64_t> count;
        if (table.Space)
            count = table.Space->Rows;
        const QString name = table.FullName();
        auto* row = new ScrambleTableViewModel(name, count, changed);
        // Tick, not SetIsChecked, so that loading stored ticks is not reported as an edit.
        row->Tick(options.Tables.Contains(name));
        byName.insert(row->Folded(), row);
        // Keyed by address: RowOf finds a table only when given an element of this same schema
        // list, not a copy of it.
        byTable.insert(&table, row);
        rows.push_back(row);
    }
    // Names that differ only in case compare equal, and the stable sort keeps them in the schema's
    // order.
    std::stable_sort(rows.begin(), rows.end(), [](const ScrambleTableViewModel* a, const ScrambleTableViewModel* b) {
        return a->Folded() < b->Folded();
    });
    // Stored tables the database no longer has follow, ticked; the plan
    // names each as a problem until it is cleared.
    for (const auto& entry : options.Tables) {
        if (byName.contains(ToUpper(entry.first)))
            continue;
        auto* row = new ScrambleTableViewModel(entry.first, std::nullopt, changed);
        row->Tick(true);
        // Entered here too, so a second stored name that differs only in case is skipped.
        byName.insert(row->Folded(), row);
        rows.push_back(row);
    }

    // From here the old pointer is only tested for null, never followed. Clearing the selection
    // first also keeps ApplyFilter's signals from reaching a replaced row.
    ScrambleTableViewModel* old = selected_;
    selected_ = nullptr;
    tables_ = rows;
    rowsByName_ = std::move(byName);
    rowsByTable_ = std::move(byTable);
    rows_->Reset(std::move(rows));
    ApplyFilter();

    ScrambleTableViewModel* pick = nullptr;
    if (!remembered.isNull())
        pick = rowsByName_.value(ToUpper(remembered));
    // Without the remembered table the first ticked row is picked, else the first row, else none.
    if (!pick) {
        const auto ticked = std::find_if(tables_.begin(), tables_.end(), [](auto* row) { return row->IsChecked(); });
        pick = ticked != tables_.end() ? *ticked : tables_.empty() ? nullptr : tables_.front();
    }
    if (pick) {
        SetSelectedTable(pick);
    } else if (old) {
        // SetSelectedTable would return early, as the selection is already null, so the loss of
        // the old one is announced here.
        emit SelectedTableChanged();
        emit ShowsPickHintChanged();
        emit SelectedShownIndexChanged();
    }
}

void TableListViewModel::SetFilter(const QString& filter) {
    if (filter == filter_)
        return;
    filter_ = filter;
    emit FilterChanged();
    ApplyFilter();
}

// Walking the rows in order gives the ascending places that the shown list asks for. The selection
// stays even when its row is filtered out; its shown index is then -1.
void TableListViewModel::ApplyFilter() {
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
    shown_->Show(std::move(places));
    emit SelectedShownIndexChanged();
    emit AllTickedChanged();
}

void TableListViewModel::SetSelectedTable(ScrambleTableViewModel* row) {
    if (row == selected_)
        return;
    selected_ = row;
    emit SelectedTableChanged();
    emit ShowsPickHintChanged();
    emit SelectedShownIndexChanged();
}

int TableListViewModel::SelectedShownIndex() const { return selected_ ? shown_->indexOf(selected_) : -1; }

void TableListViewModel::selectNearby(int offset) {
    if (shownTables_.empty())
        return;
    const int last = int(shownTables_.size()) - 1;
    const int at = SelectedShownIndex();
    // With five rows shown and the fourth selected (3), an offset of 4 gives 7, held to 4. With no
    // shown selection, a step back starts at the last row and any other at the first.
    const int to = at < 0 ? (offset < 0 ? last : 0) : std::clamp(at + offset, 0, last);
    SetSelectedTable(shownTables_[size_t(to)]);
}

std::optional<bool> TableListViewModel::AllTicked() const {
    std::vector<bool> ticks;
    ticks.reserve(shownTables_.size());
    for (const ScrambleTableViewModel* row : shownTables_)
        ticks.push_back(row->IsChecked());
    return TickState(ticks);
}

void TableListViewModel::SetAllTicked(const std::optional<bool>& value) {
    const std::optional<bool> now = AllTicked();
    // A mixed state turns to all ticked whatever value is passed. Otherwise the value counts, and
    // none means untick.
    TickAll(now ? value.value_or(false) : true);
}

QVariant TableListViewModel::AllTickedValue() const {
    const std::optional<bool> state = AllTicked();
    // A mixed state reaches QML as null.
    return state ? QVariant(*state) : QVariant::fromValue(nullptr);
}

void TableListViewModel::SetAllTickedValue(const QVariant& value) {
    Guard(
        [&] { SetAllTicked(value.isNull() || !value.isValid() ? std::nullopt : std::optional<bool>(value.toBool())); });
}

int TableListViewModel::AllTickedState() const {
    const std::optional<bool> state = AllTicked();
    return !state ? Qt::PartiallyChecked : *state ? Qt::Checked : Qt::Unchecked;
}

// Covers only the rows the filter shows. The rows are ticked silently, and one signal then names
// them all, including those already in that state.
void TableListViewModel::TickAll(bool ticked) {
    QStringList names;
    names.reserve(qsizetype(shownTables_.size()));
    for (ScrambleTableViewModel* row : shownTables_) {
        row->Tick(ticked);
        names.append(row->Name());
    }
    emit TicksEdited(names, ticked);
}

ScrambleTableViewModel* TableListViewModel::Named(const QString& name) const {
    return rowsByName_.value(ToUpper(name));
}

ScrambleTableViewModel* TableListViewModel::RowOf(const Sql::Schema::TableInfo& table) const {
    return rowsByTable_.value(&table);
}

std::optional<bool> TableListViewModel::TickState(const std::vector<bool>& ticks) {
    const auto ticked = std::count(ticks.begin(), ticks.end(), true);
    // Tested first, so an empty list counts as unticked, not as all ticked. One tick of two gives
    // none, the mixed state.
    if (ticked == 0)
        return false;
    if (ticked == std::ssize(ticks))
        return true;
    return std::nullopt;
}

}  // namespace Vantrel::App::Workspace
