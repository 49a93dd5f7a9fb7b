#pragma once
// The workspace's table list: one row per table (the database's tables by
// name, then the stored tables the database does not have), the rows the
// name filter lets through, the selected row and the ticks. A tick the user
// makes (in a row's box, or in the box over the list) is announced as
// TicksEdited for the workspace to write; ticks the workspace sets itself are
// not announced.

#include "Desktop/ViewModels/ListModel.h"
#include "Desktop/ViewModels/ViewModelBase.h"
#include "app/Workspace/ScrambleTableViewModel.h"

#include <qqmlintegration.h>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace Vantrel::Sql::Schema {
struct DatabaseSchema;
struct TableInfo;
}  // namespace Vantrel::Sql::Schema
namespace Vantrel::Veilwork {
struct ScrambleOptions;
}

namespace Vantrel::App::Workspace {

class ShownListModel;

class TableListViewModel : public Desktop::ViewModels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The workspace makes its table list.")
    Q_PROPERTY(Vantrel::Desktop::ViewModels::ListModel* tables READ RowsModel CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::ListModel* shownTables READ ShownModel CONSTANT)
    Q_PROPERTY(QString filter READ Filter WRITE SetFilter NOTIFY FilterChanged)
    Q_PROPERTY(Vantrel::App::Workspace::ScrambleTableViewModel* selectedTable READ SelectedTable WRITE SetSelectedTable
                   NOTIFY SelectedTableChanged)
    Q_PROPERTY(int selectedShownIndex READ SelectedShownIndex NOTIFY SelectedShownIndexChanged)
    Q_PROPERTY(bool showsPickHint READ ShowsPickHint NOTIFY ShowsPickHintChanged)
    Q_PROPERTY(QVariant allTicked READ AllTickedValue WRITE SetAllTickedValue NOTIFY AllTickedChanged)
    Q_PROPERTY(int allTickedState READ AllTickedState NOTIFY AllTickedChanged)

public:
    explicit TableListViewModel(QObject* parent = nullptr);
    ~TableListViewModel() override;

    // One row per table: the database's tables by name, then the stored
    // tables the database does not have.
    const std::vector<ScrambleTableViewModel*>& Tables() const { return tables_; }
    // The rows the name filter lets through, in the same order.
    const std::vector<ScrambleTableViewModel*>& ShownTables() const { return shownTables_; }
    Desktop::ViewModels::ListModel* RowsModel() const { return rows_; }
    Desktop::ViewModels::ListModel* ShownModel() const;
    const QString& Filter() const { return filter_; }
    void SetFilter(const QString& filter);
    ScrambleTableViewModel* SelectedTable() const { return selected_; }
    void SetSelectedTable(ScrambleTableViewModel* row);
    // Where the selected row stands among the shown rows; -1 when hidden or none.
    int SelectedShownIndex() const;
    // Moves the selection `offset` rows up (negative) or down the shown rows.
    Q_INVOKABLE void selectNearby(int offset);
    bool ShowsPickHint() const { return !tables_.empty() && !selected_; }
    // True when every shown row is ticked (and there is one), false when
    // none is, none (mixed) otherwise.
    std::optional<bool> AllTicked() const;
    // Mixed: every shown row is ticked, whatever `value`; otherwise they are
    // ticked for true and cleared for false or none.
    void SetAllTicked(const std::optional<bool>& value);
    QVariant AllTickedValue() const;
    void SetAllTickedValue(const QVariant& value);
    // Qt::CheckState of AllTicked().
    int AllTickedState() const;

    // Shows a row per table of `schema` and per stored table it lacks,
    // ticked as `options` say; the selection stays on the table of the same
    // name, else goes to the first ticked row, else to the first row.
    void Show(const Sql::Schema::DatabaseSchema& schema, const Veilwork::ScrambleOptions& options);
    // Shows the rows whose names hold the filter (trimmed, any case).
    void ApplyFilter();
    // Ticks or clears every shown row, as the user does, and announces it.
    void TickAll(bool ticked);
    // The row of `name`, ignoring case, or none.
    ScrambleTableViewModel* Named(const QString& name) const;
    // The row of one of the schema's tables, or none.
    ScrambleTableViewModel* RowOf(const Sql::Schema::TableInfo& table) const;
    // The ticks may read differently now (AllTicked).
    void AnnounceTicks() { emit AllTickedChanged(); }

    // True when there is a tick and every one is set, false when none is (or
    // there are none), none when they are mixed.
    static std::optional<bool> TickState(const std::vector<bool>& ticks);

signals:
    void FilterChanged();
    void SelectedTableChanged();
    void SelectedShownIndexChanged();
    void ShowsPickHintChanged();
    void AllTickedChanged();
    // The user ticked (or cleared) the tables `names`.
    void TicksEdited(const QStringList& names, bool ticked);

private:
    Desktop::ViewModels::ObjectListModel<ScrambleTableViewModel>* rows_;
    ShownListModel* shown_;
    std::vector<ScrambleTableViewModel*> tables_;
    std::vector<ScrambleTableViewModel*> shownTables_;
    // Every row by its folded name, and the schema's by their table record.
    QHash<QString, ScrambleTableViewModel*> rowsByName_;
    QHash<const Sql::Schema::TableInfo*, ScrambleTableViewModel*> rowsByTable_;
    QString filter_ = QStringLiteral("");
    ScrambleTableViewModel* selected_ = nullptr;
};

}  // namespace Vantrel::App::Workspace
