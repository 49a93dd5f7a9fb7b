#pragma once
// The workspace of one saved scramble. It reads the database's schema on a
// worker, shows a row per table with its tick, filters the rows by name,
// keeps the plan current after every change of a choice, shows the column
// rows of the selected ticked table, and writes every choice back into the
// saved-scramble list at once (one write and one plan per user action). It
// also previews the selected table before and after, and runs the scramble
// after a typed confirmation and an optional backup, with the engine's
// steps shown as they come (WorkspaceFlows.cpp).
//
// Everything here runs on the UI thread; the reads, previews, backups and
// scrambles run on the program's pool and report back through relays, so
// the window never waits on the database. Each run can be stopped (Stop):
// a stopped scramble rolls back the table it was changing.

#include "Desktop/ViewModels/Command.h"
#include "Desktop/ViewModels/ListModel.h"
#include "Desktop/ViewModels/ViewModelBase.h"
#include "Platform/Types/DateTime.h"
#include "Platform/Types/Decimal.h"
#include "Sql/Schema/DatabaseSchema.h"
#include "Veilwork/ScrambleOptions.h"
#include "Veilwork/ScramblePlan.h"
#include "Veilwork/ScrambleSummary.h"
#include "app/Services/SavedScramble.h"
#include "app/Workspace/LocaleChoice.h"
#include "app/Workspace/ScramblePreviewViewModel.h"
#include "app/Workspace/ScrambleTableViewModel.h"
#include "app/Workspace/ShownListModel.h"

#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQmlIntegration>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace Vantrel::App::Services {
class VeilworkServices;
}

namespace Vantrel::App::Workspace {

class IConfirmationWindow;
class ConfirmationViewModel;

class WorkspaceViewModel : public Desktop::ViewModels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main view model makes the workspace.")
    Q_PROPERTY(QString title READ Title NOTIFY ScrambleChanged)
    Q_PROPERTY(QString detail READ Detail NOTIFY ScrambleChanged)
    Q_PROPERTY(QVariant seed READ SeedValue WRITE SetSeedValue NOTIFY SeedChanged)
    Q_PROPERTY(QStringList localeLabels READ LocaleLabels CONSTANT)
    Q_PROPERTY(int selectedLocaleIndex READ SelectedLocaleIndex WRITE SetSelectedLocaleIndex NOTIFY
                   SelectedLocaleChanged)
    Q_PROPERTY(QVariant batchSize READ BatchSizeValue WRITE SetBatchSizeValue NOTIFY BatchSizeChanged)
    Q_PROPERTY(bool fireTriggers READ FireTriggers WRITE SetFireTriggers NOTIFY FireTriggersChanged)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::ListModel* tables READ TableList CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::ListModel* shownTables READ ShownList CONSTANT)
    Q_PROPERTY(QString filter READ Filter WRITE SetFilter NOTIFY FilterChanged)
    Q_PROPERTY(Vantrel::App::Workspace::ScrambleTableViewModel* selectedTable READ SelectedTable WRITE
                   SetSelectedTable NOTIFY SelectedTableChanged)
    Q_PROPERTY(int selectedShownIndex READ SelectedShownIndex NOTIFY SelectedShownIndexChanged)
    Q_PROPERTY(bool showsPickHint READ ShowsPickHint NOTIFY ShowsPickHintChanged)
    Q_PROPERTY(QVariant allTicked READ AllTickedValue WRITE SetAllTickedValue NOTIFY AllTickedChanged)
    Q_PROPERTY(int allTickedState READ AllTickedState NOTIFY AllTickedChanged)
    Q_PROPERTY(QString summary READ Summary NOTIFY SummaryChanged)
    Q_PROPERTY(bool hasSummary READ HasSummary NOTIFY SummaryChanged)
    Q_PROPERTY(QString suggested READ Suggested NOTIFY SuggestedChanged)
    Q_PROPERTY(bool hasSuggested READ HasSuggested NOTIFY SuggestedChanged)
    Q_PROPERTY(QString tickSuggestedText READ TickSuggestedText NOTIFY TickSuggestedTextChanged)
    Q_PROPERTY(QStringList problems READ Problems NOTIFY ProblemsChanged)
    Q_PROPERTY(bool hasProblems READ HasProblems NOTIFY ProblemsChanged)
    Q_PROPERTY(Vantrel::App::Workspace::ScramblePreviewViewModel* preview READ Preview NOTIFY
                   PreviewChanged)
    Q_PROPERTY(int detailTab READ DetailTab WRITE SetDetailTab NOTIFY DetailTabChanged)
    Q_PROPERTY(QString progress READ Progress NOTIFY ProgressChanged)
    Q_PROPERTY(QString error READ Error NOTIFY ErrorChanged)
    Q_PROPERTY(bool hasError READ HasError NOTIFY ErrorChanged)
    Q_PROPERTY(QString message READ Message NOTIFY MessageChanged)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY IsBusyChanged)
    Q_PROPERTY(bool isScrambling READ IsScrambling NOTIFY IsScramblingChanged)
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
    // The plan of the options as they stand; none before the first plan and
    // when planning failed.
    const std::optional<Veilwork::ScramblePlan>& Plan() const { return plan_; }

    // ---- Run settings (each change is written and planned at once)

    // The options' seed; none: a new one each run.
    std::optional<int32_t> Seed() const { return seed_; }
    // Stores `value` rounded to a whole number (half to even) and clamped to
    // 32 bits; none stores no seed.
    void SetSeed(const std::optional<Platform::Decimal>& value);
    QVariant SeedValue() const;
    void SetSeedValue(const QVariant& value);
    // The 18 languages, and the stored locale last when it is none of them.
    const std::vector<LocaleChoice>& Locales() const { return locales_; }
    QStringList LocaleLabels() const;
    const std::optional<LocaleChoice>& SelectedLocale() const { return selectedLocale_; }
    // None is ignored.
    void SetSelectedLocale(const std::optional<LocaleChoice>& choice);
    int SelectedLocaleIndex() const;
    void SetSelectedLocaleIndex(int index);
    int32_t BatchSize() const { return batchSize_; }
    // Stores `value` rounded (half to even) and at most 2147483647; none or
    // a value below 1 stores 5000. Announced once, with the stored value.
    void SetBatchSize(const std::optional<Platform::Decimal>& value);
    QVariant BatchSizeValue() const { return batchSize_; }
    void SetBatchSizeValue(const QVariant& value);
    bool FireTriggers() const { return fireTriggers_; }
    void SetFireTriggers(bool fire);

    // ---- Tables

    // One row per table: the database's tables by name, then the stored
    // tables the database does not have.
    const std::vector<ScrambleTableViewModel*>& Tables() const { return tables_; }
    // The rows the name filter lets through, in the same order.
    const std::vector<ScrambleTableViewModel*>& ShownTables() const { return shownTables_; }
    Desktop::ViewModels::ListModel* TableList() const { return tableList_; }
    Desktop::ViewModels::ListModel* ShownList() const { return shownList_; }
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
    // ticked for true and cleared for false or none. One write, one plan.
    void SetAllTicked(const std::optional<bool>& value);
    QVariant AllTickedValue() const;
    void SetAllTickedValue(const QVariant& value);
    // Qt::CheckState of AllTicked().
    int AllTickedState() const;

    // ---- What the plan says

    // "3 tables, 12 columns change, 1 left out."; none without a plan.
    const QString& Summary() const { return summary_; }
    bool HasSummary() const { return !summary_.isNull(); }
    // The unticked tables that look personal, in words; none without one.
    const QString& Suggested() const { return suggested_; }
    bool HasSuggested() const { return !suggested_.isNull(); }
    const QString& TickSuggestedText() const { return tickSuggestedText_; }
    // What stops the scramble.
    const QStringList& Problems() const { return problems_; }
    bool HasProblems() const { return !problems_.isEmpty(); }

    // ---- Run state

    // The selected table's last preview; none after any edit, plan or selection.
    ScramblePreviewViewModel* Preview() const { return preview_; }
    // 0 the column rows, 1 the preview.
    int DetailTab() const { return detailTab_; }
    void SetDetailTab(int tab);
    // The step of the read, preview or scramble running; none when idle.
    const QString& Progress() const { return progress_; }
    const QString& Error() const { return error_; }
    bool HasError() const { return !error_.isNull(); }
    const QString& Message() const { return message_; }
    bool IsBusy() const { return isBusy_; }
    bool IsScrambling() const { return isScrambling_; }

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

    bool CanPreview() const;
    bool CanScramble() const;
    bool CanResetColumns() const;
    bool CanTickSuggested() const;

    // ---- Flows (the commands run them)

    // Reads the schema and shows it; the previous schema, rows and plan stay
    // when it fails or is cancelled.
    QFuture<void> ReadAsync(std::stop_token stop);
    // Previews the selected table's first 50 rows before and after.
    QFuture<void> PreviewAsync(std::stop_token stop);
    // Asks for the confirmation, then backs up (when asked), scrambles and
    // reads again (when asked).
    QFuture<void> ScrambleAsync(std::stop_token stop);

    // ---- Edits

    void ShowTables();
    void ApplyFilter();
    void TickAll(bool ticked);
    void TickSuggested();
    void ResetColumns();

    // ---- Pure functions

    // A copy of `options` with `table` ticked (an empty entry added unless
    // there is one; replaced by an empty one with `reset`) or cleared.
    static Veilwork::ScrambleOptions WithTable(const Veilwork::ScrambleOptions& options, const QString& table, bool ticked, bool reset);
    // The same for many tables at once.
    static Veilwork::ScrambleOptions WithTables(const Veilwork::ScrambleOptions& options, const QStringList& tables, bool ticked);
    // A copy of `options` with a column's choice set, or removed for none;
    // unchanged when the table is not ticked.
    static Veilwork::ScrambleOptions WithColumn(const Veilwork::ScrambleOptions& options, const QString& table, const QString& column,
                                      const std::optional<Veilwork::ColumnScramble>& setting);
    // True when there is a tick and every one is set, false when none is (or
    // there are none), none when they are mixed.
    static std::optional<bool> TickState(const std::vector<bool>& ticks);
    static QString PlanText(const Veilwork::ScramblePlan& plan);
    static QString SuggestedText(const Veilwork::ScramblePlan& plan);
    // `n` in the current culture with group separators, a blank and the noun.
    static QString Count(int64_t n, const QString& singular, const QString& plural);
    // The confirmation's body text.
    static QString ConfirmText(const Veilwork::ScramblePlan& plan, const Veilwork::ScrambleOptions& options, const QString& database);
    // "1,204 rows in 3 tables".
    static QString Done(const Veilwork::ScrambleSummary& summary);
    // " " and the tables' notes (at most three, then " And N more.").
    static QString NotesText(const Veilwork::ScrambleSummary& summary);
    // `text` with every character a file name may not hold made "_".
    static QString SafeName(const QString& text);

signals:
    void ScrambleChanged();
    void SeedChanged();
    void SelectedLocaleChanged();
    void BatchSizeChanged();
    void FireTriggersChanged();
    void FilterChanged();
    void SelectedTableChanged();
    void SelectedShownIndexChanged();
    void ShowsPickHintChanged();
    void AllTickedChanged();
    void SummaryChanged();
    void SuggestedChanged();
    void TickSuggestedTextChanged();
    void ProblemsChanged();
    void PreviewChanged();
    void DetailTabChanged();
    void ProgressChanged();
    void ErrorChanged();
    void MessageChanged();
    void IsBusyChanged();
    void IsScramblingChanged();

private:
    // The plan's tables by row; its skipped tables and suggestions by name,
    // ignoring case.
    struct PlanIndex {
        QHash<const ScrambleTableViewModel*, const Veilwork::TablePlan*> Tables;
        QHash<QString, const Veilwork::SkippedTable*> Skipped;
        QHash<QString, bool> Suggested;
    };
    template <class T>
    using Work = std::function<QFuture<T>()>;

    // Edits
    void OnTableChanged(ScrambleTableViewModel& row);
    void OnColumnChanged(ScrambleColumnViewModel& row);
    void Change(const Veilwork::ScrambleOptions& options);
    void PlanAgain(bool rebuild);
    void ShowColumns(bool rebuild);
    void SetScramble(Services::SavedScramble scramble);
    const Veilwork::TablePlan* PlanOf(const ScrambleTableViewModel& row) const;

    // Flows
    template <class T>
    QFuture<std::optional<T>> WithPasswordsAsync(Work<T> work);
    template <class T>
    QFuture<std::optional<T>> Attempt(Work<T> work);
    // `scrambling`: a stop inside a table tells which table went back.
    QFuture<void> RunAsync(const Work<void>& work, const QString& progress, bool scrambling = false);
    QFuture<void> RunScrambleAsync(std::shared_ptr<ConfirmationViewModel> choices, Veilwork::ScrambleOptions options,
                                   std::shared_ptr<const Sql::Schema::DatabaseSchema> schema, std::stop_token stop);
    // Ends a flow: its failure shown (a cancellation as `cancelled`), busy
    // and progress cleared. The future never fails.
    QFuture<void> Settle(const QFuture<void>& flow, const QString& cancelled, bool scrambling);
    void ShowStep(const QString& step) { SetProgress(step); }
    // Today at midnight, and now with its offset, on this machine's clock.
    static Platform::DateTime Today();
    static Platform::DateTimeOffset Now();

    // Setters of the observable state
    void SetSummary(const QString& summary);
    void SetSuggested(const QString& suggested);
    void SetTickSuggestedText(const QString& text);
    void SetProblems(const QStringList& problems);
    void SetPreview(ScramblePreviewViewModel* preview);
    void SetProgress(const QString& progress);
    void SetError(const QString& error);
    void SetMessage(const QString& message);
    void SetIsBusy(bool busy);
    void SetIsScrambling(bool scrambling);
    void Requery(std::initializer_list<Desktop::ViewModels::CommandBase*> commands);

    Services::VeilworkServices& hub_;
    IConfirmationWindow& confirmation_;
    Services::SavedScramble scramble_;
    std::shared_ptr<const Sql::Schema::DatabaseSchema> schema_;
    std::optional<Veilwork::ScramblePlan> plan_;
    PlanIndex index_;
    std::vector<LocaleChoice> locales_;
    bool constructing_ = false;

    std::optional<int32_t> seed_;
    std::optional<LocaleChoice> selectedLocale_;
    int32_t batchSize_ = 5000;
    bool fireTriggers_ = false;

    Desktop::ViewModels::ObjectListModel<ScrambleTableViewModel>* tableList_;
    ShownListModel* shownList_;
    std::vector<ScrambleTableViewModel*> tables_;
    std::vector<ScrambleTableViewModel*> shownTables_;
    // Every row by its folded name, and the schema's by their table record.
    QHash<QString, ScrambleTableViewModel*> rowsByName_;
    QHash<const Sql::Schema::TableInfo*, ScrambleTableViewModel*> rowsByTable_;
    QString filter_ = QStringLiteral("");
    ScrambleTableViewModel* selected_ = nullptr;
    // The one row that holds column rows, if any.
    ScrambleTableViewModel* withColumns_ = nullptr;

    QString summary_;
    QString suggested_;
    QString tickSuggestedText_ = QStringLiteral("Tick them");
    QStringList problems_;
    ScramblePreviewViewModel* preview_ = nullptr;
    int detailTab_ = 0;
    QString progress_;
    QString error_;
    QString message_;
    bool isBusy_ = false;
    bool isScrambling_ = false;

    Desktop::ViewModels::AsyncCommand* read_;
    Desktop::ViewModels::Command* stop_;
    Desktop::ViewModels::AsyncCommand* preview_command_;
    Desktop::ViewModels::AsyncCommand* scramble_command_;
    Desktop::ViewModels::Command* reset_;
    Desktop::ViewModels::Command* tickSuggested_;
};

}  // namespace Vantrel::App::Workspace
