/*
 * Keeps the state of one table row and tells the views, and the row's maker, when it changes.
 * Ticks come in through SetIsChecked, which reports to the callback, or through Tick, which does
 * not. The plan's findings come in together through ApplyPlan, and the tag is worked out on demand
 * from them and the tick, so both paths announce TagChanged.
 */
#include "app/Workspace/ScrambleTableViewModel.h"

#include "Platform/Types/InvariantText.h"

#include <QLocale>
#include <QScopedValueRollback>

namespace Vantrel::App::Workspace {

using Veilwork::TablePlan;

// The folded name is read from the member, as the parameter has been moved from by then. This
// relies on name_ being declared before folded_.
ScrambleTableViewModel::ScrambleTableViewModel(QString name, std::optional<int64_t> rowsNow, Callback tableChanged,
                                               QObject* parent)
        : ViewModelBase(parent),
          tableChanged_(std::move(tableChanged)),
          name_(std::move(name)),
          folded_(Platform::InvariantText::ToUpper(name_)),
          rowsNow_(rowsNow) {}

QString ScrambleTableViewModel::RowsNowText() const {
    if (!rowsNow_)
        return QString();
    return QLocale().toString(qlonglong(*rowsNow_)) +
           (*rowsNow_ == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
}

void ScrambleTableViewModel::SetIsChecked(bool checked) {
    if (checked == isChecked_)
        return;
    isChecked_ = checked;
    // The callback runs before the signals, so listeners to the signals find whatever it did
    // already in place.
    if (!applying_ && tableChanged_)
        tableChanged_(*this);
    emit IsCheckedChanged();
    // The "looks personal" tag shows only on an unticked row, so a tick can add or remove it.
    emit TagChanged();
}

void ScrambleTableViewModel::Tick(bool checked) {
    // Puts back the earlier value on return, so a Tick made while Applying() is already set leaves
    // it set.
    QScopedValueRollback applying(applying_, true);
    SetIsChecked(checked);
}

void ScrambleTableViewModel::SetIsShown(bool shown) {
    if (shown == isShown_)
        return;
    isShown_ = shown;
    emit IsShownChanged();
}

// The order decides which tag wins: left out, then notes, then personal. A row without a tag also
// ends at "looks personal", so HasTag() has to be asked first.
QString ScrambleTableViewModel::TagText() const {
    if (IsLeftOut())
        return QStringLiteral("left out");
    if (!HasNotes())
        return QStringLiteral("looks personal");
    if (notes_.size() == 1)
        return QStringLiteral("1 note");
    return QString::number(notes_.size()) + QStringLiteral(" notes");
}

QString ScrambleTableViewModel::TagTip() const {
    if (IsLeftOut())
        return skippedWhy_;
    if (HasNotes())
        return notes_.join(u'\n');
    if (ShowsPersonal())
        return QStringLiteral("Its columns' names say they hold personal data. Tick it to scramble it.");
    return QString();
}

int64_t ScrambleTableViewModel::ChangedCount(const TablePlan& plan) {
    int64_t changed = 0;
    // The comparison adds 1 for a column with another rule than Keep and 0 otherwise.
    for (const Veilwork::ColumnPlan& column : plan.Columns)
        changed += column.Rule != Veilwork::ScrambleRule::Keep;
    return changed;
}

QString ScrambleTableViewModel::ChangesFor(const TablePlan* plan) {
    if (!plan)
        return QString();
    const qlonglong changed = ChangedCount(*plan);
    if (changed == 0)
        return QStringLiteral("nothing changes");
    return QLocale().toString(changed) + (changed == 1 ? QStringLiteral(" column") : QStringLiteral(" columns"));
}

void ScrambleTableViewModel::ApplyPlan(const TablePlan* plan, const Veilwork::SkippedTable* skipped,
                                       bool looksPersonal) {
    QString changes = ChangesFor(plan);
    QStringList notes;
    if (plan) {
        notes.reserve(plan->Notes.Count());
        for (const QString& note : plan->Notes)
            notes.append(note);
    }
    // A null text, not merely an empty one, means the table is not left out: IsLeftOut() tests
    // isNull().
    const QString why = skipped ? skipped->Why : QString();
    // All four parts are compared before one is stored, so applying an equal plan again emits
    // nothing.
    if (Desktop::ViewModels::SameText(changes, changesText_) && notes == notes_ &&
        Desktop::ViewModels::SameText(why, skippedWhy_) && looksPersonal == looksPersonal_)
        return;
    changesText_ = std::move(changes);
    notes_ = std::move(notes);
    skippedWhy_ = why;
    looksPersonal_ = looksPersonal;
    emit PlanChanged();
    emit TagChanged();
}

std::vector<ScrambleColumnViewModel*> ScrambleTableViewModel::Columns() const {
    std::vector<ScrambleColumnViewModel*> rows;
    if (columns_) {
        rows.reserve(size_t(columns_->Count()));
        columns_->ForEach([&rows](ScrambleColumnViewModel* row) { rows.push_back(row); });
    }
    return rows;
}

void ScrambleTableViewModel::SetColumns(ColumnListModel* columns) {
    if (columns == columns_)
        return;
    // The old list outlives the signal, so views can let go of it while it still exists;
    // deleteLater then frees it from the event loop.
    ColumnListModel* old = columns_;
    columns_ = columns;
    if (columns_)
        columns_->setParent(this);
    emit ColumnsChanged();
    if (old)
        old->deleteLater();
}

}  // namespace Vantrel::App::Workspace
