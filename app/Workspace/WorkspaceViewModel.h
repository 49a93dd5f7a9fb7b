#pragma once
// The workspace of one saved scramble: what the main window shows on its
// right for the selected entry. It holds the saved scramble (every choice
// is written back into the saved-scramble list at once: one write and one
// plan per user action) and the schema of its last read, and joins the
// parts that each do one job: the run settings, the table list, the plan,
// the status lines and the flows (read, preview, scramble). Itself it keeps
// the selected table's column rows and preview, and the commands.
//
// Everything here runs on the UI thread; the reads, previews, backups and
// scrambles run on the program's pool (WorkspaceFlows), so the window never
// waits on the database. Each run can be stopped (Stop): a stopped scramble
// rolls back the table it was changing.

#include "Desktop/ViewModels/Command.h"
#include "Desktop/ViewModels/ViewModelBase.h"
#include "app/Services/SavedScramble.h"
#include "app/Workspace/PlanViewModel.h"
#include "app/Workspace/RunSettingsViewModel.h"
#include "app/Workspace/ScramblePreviewViewModel.h"
#include "app/Workspace/StatusViewModel.h"
#include "app/Workspace/TableListViewModel.h"
#include "app/Workspace/WorkspaceFlows.h"

#include <qqmlintegration.h>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <initializer_list>
#include <memory>

namespace Vantrel::Sql::Schema {
struct DatabaseSchema;
}
namespace Vantrel::App::Services {
class VeilworkServices;
}

namespace Vantrel::App::Workspace {

class IConfirmationWindow;
class ScrambleColumnViewModel;

class WorkspaceViewModel : public Desktop::ViewModels::ViewModelBase, private WorkspaceFlows::Host {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main view model makes the workspace.")
    Q_PROPERTY(QString title READ Title NOTIFY ScrambleChanged)
    Q_PROPERTY(QString detail READ Detail NOTIFY ScrambleChanged)
    Q_PROPERTY(Vantrel::App::Workspace::RunSettingsViewModel* settings READ Settings CONSTANT)
    Q_PROPERTY(Vantrel::App::Workspace::TableListViewModel* tableList READ TableList CONSTANT)
    Q_PROPERTY(Vantrel::App::Workspace::PlanViewModel* planning READ Planning CONSTANT)
    Q_PROPERTY(Vantrel::App::Workspace::StatusViewModel* status READ Status CONSTANT)
    Q_PROPERTY(Vantrel::App::Workspace::ScramblePreviewViewModel* preview READ Preview NOTIFY PreviewChanged)
    Q_PROPERTY(int detailTab READ DetailTab WRITE SetDetailTab NOTIFY DetailTabChanged)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* readCommand READ ReadCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* readCancelCommand READ ReadCancelCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* stopCommand READ StopCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* previewCommand READ PreviewCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* scrambleCommand READ ScrambleCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* resetColumnsCommand READ ResetColumnsCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* tickSuggestedCommand READ TickSuggestedCommand CONSTANT)

public:
    // Reads nothing: the main view model runs ReadCommand. The scramble's
    // confirmation is asked through `confirmation`.
    WorkspaceViewModel(Services::VeilworkServices& hub, IConfirmationWindow& confirmation,
                       Services::SavedScramble scramble, QObject* parent = nullptr);
    ~WorkspaceViewModel() override;

    QVariantMap Texts() const override;

    // ---- The saved scramble and what was read

    // The target and the options as they stand (every edit is in them at once).
    const Services::SavedScramble& Scramble() const { return scramble_; }
    // The database's name, and the line that describes its target.
    QString Title() const;
    QString Detail() const;
    // The schema of the last read that succeeded; none before one.
    const Sql::Schema::DatabaseSchema* Schema() const { return schema_.get(); }

    // ---- The parts

    RunSettingsViewModel* Settings() const { return settings_; }
    TableListViewModel* TableList() const { return tables_; }
    PlanViewModel* Planning() const { return planning_; }
    StatusViewModel* Status() const { return status_; }

    // ---- The selected table's detail

    // The selected table's last preview; none after any edit, plan or selection.
    ScramblePreviewViewModel* Preview() const { return preview_; }
    // 0 the column rows, 1 the preview.
    int DetailTab() const { return detailTab_; }
    void SetDetailTab(int tab);

    // ---- Commands

    // Reads the schema again (not while busy).
    Desktop::ViewModels::AsyncCommand* ReadCommand() const { return read_; }
    // Cancels a read.
    Desktop::ViewModels::Command* ReadCancelCommand() const { return read_->CancelCommand(); }
    // Stops whatever runs: a read, a preview, or a scramble (which rolls back
    // the table it is changing; tables done stay scrambled).
    Desktop::ViewModels::Command* StopCommand() const { return stop_; }
    Desktop::ViewModels::AsyncCommand* PreviewCommand() const { return preview_command_; }
    Desktop::ViewModels::AsyncCommand* ScrambleCommand() const { return scramble_command_; }
    Desktop::ViewModels::Command* ResetColumnsCommand() const { return reset_; }
    Desktop::ViewModels::Command* TickSuggestedCommand() const { return tickSuggested_; }

    // How the preview, and the scramble, started last went: each run of
    // PreviewCommand or ScrambleCommand makes a new outcome as it starts and
    // fills it in as it ends (the status lines may still hold an earlier
    // run's words); none before the first run.
    std::shared_ptr<const RunOutcome> LastPreview() const { return flows_->LastPreview(); }
    std::shared_ptr<const RunOutcome> LastScramble() const { return flows_->LastScramble(); }

    bool CanPreview() const;
    bool CanScramble() const;
    bool CanResetColumns() const;
    bool CanTickSuggested() const;

    // ---- Edits

    // Shows the schema's tables, ticked as the options say, and plans them.
    void ShowTables();
    // Ticks every unticked table the plan says looks personal.
    void TickSuggested();
    // Sets every column of the selected ticked table back to automatic.
    void ResetColumns();

signals:
    void ScrambleChanged();
    void PreviewChanged();
    void DetailTabChanged();

private:
    // WorkspaceFlows::Host
    const Services::SavedScramble& Saved() const override { return scramble_; }
    std::shared_ptr<const Sql::Schema::DatabaseSchema> SharedSchema() const override { return schema_; }
    void ShowSchema(Sql::Schema::DatabaseSchema schema) override;
    void ShowPreview(const Veilwork::ScramblePreview& preview) override;

    // Writes `options` (the store on a thread of its own) while planning
    // them; a write that fails ends in the error line.
    void Change(const Veilwork::ScrambleOptions& options);
    void OnTicksEdited(const QStringList& names, bool ticked);
    void OnColumnChanged(ScrambleColumnViewModel& row);
    void OnSelectedTable();
    void PlanAgain(bool rebuild);
    // The selected ticked table's column rows: refreshed in place from the
    // plan, or made again with `rebuild` (or when the columns differ).
    void ShowColumns(bool rebuild);
    void SetScramble(Services::SavedScramble scramble);
    void SetPreview(ScramblePreviewViewModel* preview);
    void Requery(std::initializer_list<Desktop::ViewModels::CommandBase*> commands);

    Services::VeilworkServices& hub_;
    Services::SavedScramble scramble_;
    std::shared_ptr<const Sql::Schema::DatabaseSchema> schema_;

    RunSettingsViewModel* settings_;
    TableListViewModel* tables_;
    PlanViewModel* planning_;
    StatusViewModel* status_;
    WorkspaceFlows* flows_;

    // The one row that holds column rows, if any.
    ScrambleTableViewModel* withColumns_ = nullptr;
    ScramblePreviewViewModel* preview_ = nullptr;
    int detailTab_ = 0;

    Desktop::ViewModels::AsyncCommand* read_;
    Desktop::ViewModels::Command* stop_;
    Desktop::ViewModels::AsyncCommand* preview_command_;
    Desktop::ViewModels::AsyncCommand* scramble_command_;
    Desktop::ViewModels::Command* reset_;
    Desktop::ViewModels::Command* tickSuggested_;
};

}  // namespace Vantrel::App::Workspace
