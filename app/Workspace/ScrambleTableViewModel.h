#pragma once
// One table of the workspace's table list: its tick, what the plan does
// with it (changed columns, notes, why it is left out, whether it looks
// personal) and, while it is the selected ticked table, its column rows.
//
// A tick the user (or the assistant) makes is reported through the callback
// the row was made with; a tick the workspace sets itself (Applying) is not.

#include "Desktop/ViewModels/ListModel.h"
#include "Desktop/ViewModels/ViewModelBase.h"
#include "Veilwork/ScramblePlan.h"
#include "app/Workspace/ScrambleColumnViewModel.h"

#include <qqmlintegration.h>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Vantrel::App::Workspace {

using ColumnListModel = Desktop::ViewModels::ObjectListModel<ScrambleColumnViewModel>;

class ScrambleTableViewModel : public Desktop::ViewModels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The workspace makes its table rows.")
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString rowsNowText READ RowsNowText CONSTANT)
    Q_PROPERTY(bool isChecked READ IsChecked WRITE SetIsChecked NOTIFY IsCheckedChanged)
    Q_PROPERTY(bool isShown READ IsShown NOTIFY IsShownChanged)
    Q_PROPERTY(QString changesText READ ChangesText NOTIFY PlanChanged)
    Q_PROPERTY(QStringList notes READ Notes NOTIFY PlanChanged)
    Q_PROPERTY(QString skippedWhy READ SkippedWhy NOTIFY PlanChanged)
    Q_PROPERTY(bool looksPersonal READ LooksPersonal NOTIFY PlanChanged)
    Q_PROPERTY(bool isLeftOut READ IsLeftOut NOTIFY PlanChanged)
    Q_PROPERTY(bool hasNotes READ HasNotes NOTIFY PlanChanged)
    Q_PROPERTY(bool showsPersonal READ ShowsPersonal NOTIFY TagChanged)
    Q_PROPERTY(bool isAmber READ IsAmber NOTIFY TagChanged)
    Q_PROPERTY(bool hasTag READ HasTag NOTIFY TagChanged)
    Q_PROPERTY(QString tagText READ TagText NOTIFY TagChanged)
    Q_PROPERTY(QString tagTip READ TagTip NOTIFY TagChanged)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::ListModel* columns READ ColumnModel NOTIFY ColumnsChanged)
    Q_PROPERTY(bool hasColumns READ HasColumns NOTIFY ColumnsChanged)

public:
    using Callback = std::function<void(ScrambleTableViewModel& row)>;

    // `name` is the table's full name; `rowsNow` its row count as read, or none.
    ScrambleTableViewModel(QString name, std::optional<int64_t> rowsNow, Callback tableChanged,
                           QObject* parent = nullptr);

    const QString& Name() const { return name_; }
    // The name upper-cased per character, for comparisons ignoring case.
    const QString& Folded() const { return folded_; }
    const std::optional<int64_t>& RowsNow() const { return rowsNow_; }
    // "12,345 rows" in the current culture; empty without a count.
    QString RowsNowText() const;

    bool IsChecked() const { return isChecked_; }
    // A new tick is reported unless Applying() is set.
    void SetIsChecked(bool checked);
    // Set while the workspace ticks the row itself.
    bool Applying() const { return applying_; }
    void SetApplying(bool applying) { applying_ = applying; }
    // Sets the tick with Applying() raised: nothing is reported.
    void Tick(bool checked);

    bool IsShown() const { return isShown_; }
    void SetIsShown(bool shown);

    const QString& ChangesText() const { return changesText_; }
    const QStringList& Notes() const { return notes_; }
    // Why the plan leaves the table out; none when it does not.
    const QString& SkippedWhy() const { return skippedWhy_; }
    bool LooksPersonal() const { return looksPersonal_; }
    bool IsLeftOut() const { return !skippedWhy_.isNull(); }
    bool HasNotes() const { return !IsLeftOut() && !notes_.isEmpty(); }
    bool ShowsPersonal() const { return !IsLeftOut() && !HasNotes() && !isChecked_ && looksPersonal_; }
    bool IsAmber() const { return HasNotes() || ShowsPersonal(); }
    bool HasTag() const { return IsLeftOut() || HasNotes() || ShowsPersonal(); }
    QString TagText() const;
    // None when there is no tag.
    QString TagTip() const;

    // Shows the table's plan (or none), its skipped entry (or none) and
    // whether it looks personal; announces only what changed.
    void ApplyPlan(const Veilwork::TablePlan* plan, const Veilwork::SkippedTable* skipped, bool looksPersonal);

    // The column rows; empty unless this is the selected ticked table.
    std::vector<ScrambleColumnViewModel*> Columns() const;
    // The same for the views (none while there are none).
    Desktop::ViewModels::ListModel* ColumnModel() const { return columns_; }
    ColumnListModel* ColumnList() const { return columns_; }
    bool HasColumns() const { return columns_ && columns_->Count() > 0; }
    // Takes `columns` (a new list, or none for an empty one); the old list goes.
    void SetColumns(ColumnListModel* columns);

    // "nothing changes" or "3 columns" for a plan (empty for none).
    static QString ChangesFor(const Veilwork::TablePlan* plan);
    // How many of a plan's columns change (TablePlan::Changed() without the copies).
    static int64_t ChangedCount(const Veilwork::TablePlan& plan);

signals:
    void IsCheckedChanged();
    void IsShownChanged();
    void PlanChanged();
    void TagChanged();
    void ColumnsChanged();

private:
    Callback tableChanged_;
    QString name_;
    QString folded_;
    std::optional<int64_t> rowsNow_;
    bool isChecked_ = false;
    bool applying_ = false;
    bool isShown_ = true;
    QString changesText_;
    QStringList notes_;
    QString skippedWhy_;
    bool looksPersonal_ = false;
    ColumnListModel* columns_ = nullptr;
};

}  // namespace Vantrel::App::Workspace
