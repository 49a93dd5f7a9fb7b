#pragma once
// The workspace's flows off the UI thread: reading the schema, previewing
// the selected table, and the scramble with its confirmation and backup.
// Each takes on the UI thread what its worker needs, runs the database work
// on the program's pool, and shows the outcome when it comes back; a
// password prompt comes first where the target signs in with a SQL login,
// and once more when the server refuses the password. Their steps, failures
// and results go to the workspace's status; how each preview and scramble
// ended goes to its own RunOutcome as well, for whoever started it.

#include "Platform/Types/DateTime.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace Vantrel::Sql::Schema {
struct DatabaseSchema;
}
namespace Vantrel::Veilwork {
struct ScrambleOptions;
struct ScramblePreview;
}  // namespace Vantrel::Veilwork

namespace Vantrel::App::Services {
struct SavedScramble;
class VeilworkServices;
}  // namespace Vantrel::App::Services

namespace Vantrel::App::Workspace {

class ConfirmationViewModel;
class IConfirmationWindow;
class PlanViewModel;
class StatusViewModel;
class TableListViewModel;

// How one preview or one scramble ended, told to whoever started it (the
// assistant's actions). The status lines are the workspace's, shared by every
// run: a run that ends without setting them (a closed Scramble window, a
// cancelled password prompt) leaves an earlier run's message or error there,
// so they do not say what this run did; its outcome does.
struct RunOutcome {
    enum class Ending {
        Running,     // not ended yet
        NotStarted,  // nothing to run on: no plan, schema or selected table
        Closed,      // the Scramble window closed without Scramble
        NoPassword,  // a password prompt was cancelled: nothing ran
        Stopped,     // stopped (cancelled); Text: the message it left
        Failed,      // Text: the error it left
        Done,        // previewed, or scrambled; a scramble's Text: its message
    };
    Ending End = Ending::Running;
    QString Text;
    // A scramble that is Done whose read afterwards failed: that error (the
    // scramble stands); otherwise empty.
    QString ReadError;
};

class WorkspaceFlows : public QObject {
    Q_OBJECT

public:
    // What the flows read of the workspace, and how they show what they got.
    class Host {
    public:
        virtual ~Host() = default;
        // The target and the options as they stand.
        virtual const Services::SavedScramble& Saved() const = 0;
        // The schema of the last read that succeeded; none before one.
        virtual std::shared_ptr<const Sql::Schema::DatabaseSchema> SharedSchema() const = 0;
        // A schema just read: its tables shown and planned.
        virtual void ShowSchema(Sql::Schema::DatabaseSchema schema) = 0;
        // A preview just read, on the Preview tab.
        virtual void ShowPreview(const Veilwork::ScramblePreview& preview) = 0;

    protected:
        Host() = default;
        Host(const Host&) = default;
        Host& operator=(const Host&) = default;
    };

    // The flows of `host`, over its plan, table list and status.
    WorkspaceFlows(Host& host, const PlanViewModel& planning, const TableListViewModel& tables, StatusViewModel& status,
                   Services::VeilworkServices& hub, IConfirmationWindow& confirmation, QObject* parent = nullptr);

    // Reads the schema and shows it; the previous schema, rows and plan stay
    // when it fails or is cancelled.
    QFuture<void> ReadAsync(std::stop_token stop);
    // Previews the selected table's first 50 rows before and after.
    QFuture<void> PreviewAsync(std::stop_token stop);
    // Asks for the confirmation, then backs up (when asked), scrambles and
    // reads again (when asked).
    QFuture<void> ScrambleAsync(std::stop_token stop);

    // The outcome of the preview, and of the scramble, started last (made as
    // the run starts, so that the caller that started it can take it at
    // once, and filled in when it ends); none before the first.
    std::shared_ptr<const RunOutcome> LastPreview() const { return lastPreview_; }
    std::shared_ptr<const RunOutcome> LastScramble() const { return lastScramble_; }

    // Now with its offset, on this machine's clock: the time a backup is named by.
    static Platform::DateTimeOffset Now();

private:
    template <class T>
    using Work = std::function<QFuture<T>()>;

    template <class T>
    QFuture<std::optional<T>> WithPasswordsAsync(Work<T> work);
    template <class T>
    QFuture<std::optional<T>> Attempt(Work<T> work);
    // The read, its end told to `outcome`.
    QFuture<void> Read(std::stop_token stop, std::shared_ptr<RunOutcome> outcome);
    // `scrambling`: a stop inside a table tells which table went back. A
    // failure or stop is told to `outcome`; the work tells the rest.
    QFuture<void> RunAsync(const Work<void>& work, const QString& progress, std::shared_ptr<RunOutcome> outcome,
                           bool scrambling = false);
    QFuture<void> RunScrambleAsync(std::shared_ptr<ConfirmationViewModel> choices, Veilwork::ScrambleOptions options,
                                   std::shared_ptr<const Sql::Schema::DatabaseSchema> schema, std::stop_token stop,
                                   std::shared_ptr<RunOutcome> outcome);
    // Ends a flow: its failure shown (a cancellation as `cancelled`) and told
    // to `outcome`, busy and progress cleared. The future never fails.
    QFuture<void> Settle(const QFuture<void>& flow, const QString& cancelled, bool scrambling,
                         std::shared_ptr<RunOutcome> outcome);

    Host& host_;
    const PlanViewModel& planning_;
    const TableListViewModel& tables_;
    StatusViewModel& status_;
    Services::VeilworkServices& hub_;
    IConfirmationWindow& confirmation_;
    std::shared_ptr<RunOutcome> lastPreview_;
    std::shared_ptr<RunOutcome> lastScramble_;
};

}  // namespace Vantrel::App::Workspace
