/*
 * Carries the workspace's database work to a worker and its results back to the host, the shared
 * status lines and a RunOutcome per run. Each flow copies the target and whatever else its worker
 * needs, then starts the work through WithPasswordsAsync, where an empty optional means a declined
 * prompt. Settle closes a flow: it turns an exception into status text and an ending, then clears
 * busy and progress. Endings that are not exceptions are told by the continuations themselves. A
 * scramble chains these steps: confirmation, RunScrambleAsync through RunAsync, and then Read if
 * it was asked for.
 */
#include "app/Workspace/WorkspaceFlows.h"

#include "Core/Async/Async.h"
#include "Core/Async/Relay.h"
#include "Desktop/Errors/ErrorText.h"
#include "Desktop/Settings/StoreFile.h"
#include "Sql/SqlBackup.h"
#include "Sql/SqlPasswordRequiredException.h"
#include "Veilwork/ScramblePreview.h"
#include "Veilwork/ScrambleSummary.h"
#include "Veilwork/VeilworkService.h"
#include "app/Services/ScrambleStore.h"
#include "app/Services/VeilworkServices.h"
#include "app/Workspace/ConfirmationViewModel.h"
#include "app/Workspace/IConfirmationWindow.h"
#include "app/Workspace/PlanViewModel.h"
#include "app/Workspace/StatusViewModel.h"
#include "app/Workspace/TableListViewModel.h"
#include "app/Workspace/WorkspaceTexts.h"

#include <QDateTime>

namespace Vantrel::App::Workspace {

namespace Async = Core::Async;
using Sql::Schema::DatabaseSchema;
using Veilwork::ScrambleSummary;

namespace {

// What preview and scramble show through RunAsync when stopped; Read hands Settle its own wording
// instead.
const QString Cancelled = QStringLiteral("Cancelled. Nothing was changed.");

using Ending = RunOutcome::Ending;

// A null outcome is accepted because ReadAsync has nobody to tell. Each call replaces both fields,
// so leaving out `text` also clears an earlier one.
void Tell(const std::shared_ptr<RunOutcome>& outcome, Ending end, const QString& text = QString()) {
    if (!outcome)
        return;
    outcome->End = end;
    outcome->Text = text;
}

}  // namespace

WorkspaceFlows::WorkspaceFlows(Host& host, const PlanViewModel& planning, const TableListViewModel& tables,
                               StatusViewModel& status, Services::VeilworkServices& hub,
                               IConfirmationWindow& confirmation, QObject* parent)
        : QObject(parent),
          host_(host),
          planning_(planning),
          tables_(tables),
          status_(status),
          hub_(hub),
          confirmation_(confirmation) {}

// The local time and the offset come from one clock reading, so they can not disagree when the
// offset changes between two calls. At UTC+2, for example, offsetFromUtc gives 7200 seconds.
Platform::DateTimeOffset WorkspaceFlows::Now() {
    const QDateTime now = QDateTime::currentDateTime();
    return Platform::DateTimeOffset(Platform::DateTime::FromQDateTime(now),
                                    Platform::TimeSpan::FromSeconds(now.offsetFromUtc()));
}

// ---- Passwords around a work

template <class T>
QFuture<std::optional<T>> WorkspaceFlows::Attempt(Work<T> work) {
    // Wrapping the result lets callers tell a work that ran (a value) from one that never ran
    // because a prompt was declined (empty).
    return Async::Then(work(), this, [](const T& value) { return std::optional<T>(value); });
}

template <class T>
QFuture<std::optional<T>> WorkspaceFlows::WithPasswordsAsync(Work<T> work) {
    // Copied once, so the first prompt and the one after a refusal ask for the same target even if
    // the saved one changes in between.
    const std::vector<Sql::SqlTarget> targets{host_.Saved().Target};
    return Async::Then(hub_.EnsurePasswordsAsync(targets, std::nullopt), this,
                       [this, targets, work](bool given) -> QFuture<std::optional<T>> {
                           // Declining is an ordinary empty result, not an exception, so Settle
                           // does not report it; each caller has to check for it and tell
                           // NoPassword.
                           if (!given)
                               return Async::Ready(std::optional<T>());
                           // Once more after a refusal, with the server's words in the prompt.
                           return Async::Catch<Sql::SqlPasswordRequiredException>(
                               Attempt(work), this,
                               [this, targets, work](const Sql::SqlPasswordRequiredException& refused) {
                                   return Async::Then(hub_.EnsurePasswordsAsync(targets, refused.Message()), this,
                                                      [this, work](bool again) -> QFuture<std::optional<T>> {
                                                          if (!again)
                                                              return Async::Ready(std::optional<T>());
                                                          // The whole work runs anew. No Catch surrounds this
                                                          // second attempt, so another refusal reaches Settle
                                                          // as a failure instead of prompting again.
                                                          return Attempt(work);
                                                      });
                               });
                       });
}

// ---- Endings

QFuture<void> WorkspaceFlows::Settle(const QFuture<void>& flow, const QString& cancelled, bool scrambling,
                                     std::shared_ptr<RunOutcome> outcome) {
    // A promise of its own, finished normally whatever became of `flow`. That is what lets callers
    // chain a plain Then for their clean-up without handling errors.
    auto settled = Async::StartedPromise();
    Async::Handle(flow, this, [this, settled, cancelled, scrambling, outcome](const QFuture<void>& done) {
        try {
            // Called for its exception only: a failed or cancelled flow throws here, and a
            // successful one falls through to the clearing below, its outcome already told.
            Async::ResultOf(done);
        } catch (const OperationCanceledException& stopped) {
            // A scramble stopped inside a table says which table went back
            // and which were done; anything stopped earlier changed nothing.
            const QString said = stopped.Message();
            // A message that differs from the default one was written for this stop, so a scramble
            // shows it; with the default text, or outside a scramble, `cancelled` is shown.
            status_.SetMessage(scrambling && said != OperationCanceledException().Message() ? said : cancelled);
            Tell(outcome, Ending::Stopped, status_.Message());
        } catch (const std::exception& failure) {
            status_.SetError(Desktop::Errors::ErrorText::Short(failure));
            Tell(outcome, Ending::Failed, status_.Error());
        } catch (...) {
            // Takes what does not derive from std::exception, so that even then the flow gets an
            // error text and the promise is finished.
            status_.SetError(Desktop::Errors::ErrorText::Short(std::current_exception()));
            Tell(outcome, Ending::Failed, status_.Error());
        }
        // Cleared on every path and before finish(), so that whoever waits on the future finds the
        // status idle.
        status_.SetIsBusy(false);
        status_.SetProgress(QString());
        settled->finish();
    });
    return settled->future();
}

// Unlike Read, this clears the message as well as the error, so the previous run's text is gone
// once the work starts.
QFuture<void> WorkspaceFlows::RunAsync(const Work<void>& work, const QString& progress,
                                       std::shared_ptr<RunOutcome> outcome, bool scrambling) {
    status_.SetIsBusy(true);
    status_.SetError(QString());
    status_.SetMessage(QString());
    status_.SetProgress(progress);
    QFuture<void> flow;
    try {
        flow = work();
    } catch (...) {
        // An exception thrown while the work is being started becomes a failed future, so it goes
        // through Settle like a later one. Otherwise busy would stay set.
        flow = Async::Failed(std::current_exception());
    }
    return Settle(flow, Cancelled, scrambling, std::move(outcome));
}

// ---- Reading

QFuture<void> WorkspaceFlows::ReadAsync(std::stop_token stop) { return Read(std::move(stop), nullptr); }

// Leaves the status message alone when it starts, and sets none on success. A null `outcome` is
// allowed.
QFuture<void> WorkspaceFlows::Read(std::stop_token stop, std::shared_ptr<RunOutcome> outcome) {
    const Sql::SqlTarget target = host_.Saved().Target;
    Services::VeilworkServices* hub = &hub_;
    status_.SetIsBusy(true);
    status_.SetError(QString());
    QFuture<std::optional<DatabaseSchema>> read = WithPasswordsAsync<DatabaseSchema>([this, hub, target, stop] {
        // The worker gets copies, the hub pointer and the stop token. Its steps reach the status
        // through the relay, not by touching status_ from the worker.
        return Async::RunRelayed<QString>(
            this, [this](const QString& step) { status_.SetProgress(step); },
            [hub, target, stop](const Async::Relay<QString>& report) {
                std::shared_ptr<Services::Scrambler> scrambler = hub->CreateScrambler(target, stop);
                report(QStringLiteral("Reading ") + target.Database);
                return scrambler->Sql->ReadSchema(target, stop);
            });
    });
    QFuture<void> shown = Async::Then(read, this, [this, outcome](const std::optional<DatabaseSchema>& schema) {
        if (!schema) {
            status_.SetError(QStringLiteral("No password was given, so the database was not read."));
            Tell(outcome, Ending::NoPassword, status_.Error());
            return;
        }
        // Done is told after the host has taken the schema, so an exception from ShowSchema ends
        // as Failed. Without a schema the host is not called and keeps what it had.
        host_.ShowSchema(*schema);
        Tell(outcome, Ending::Done);
    });
    return Settle(shown, QStringLiteral("Cancelled. The database was not read."), false, std::move(outcome));
}

// ---- Preview

QFuture<void> WorkspaceFlows::PreviewAsync(std::stop_token stop) {
    auto outcome = std::make_shared<RunOutcome>();
    // Published before the checks, so the caller finds this run's outcome, even a NotStarted one,
    // and not that of an earlier preview.
    lastPreview_ = outcome;
    if (!planning_.Plan() || !tables_.SelectedTable()) {
        Tell(outcome, Ending::NotStarted);
        return Async::Ready();
    }
    // Plan, target, options, table name and date are copied here because the host, the plan and
    // the selection may change while the worker runs.
    const Veilwork::ScramblePlan plan = *planning_.Plan();
    const Sql::SqlTarget target = host_.Saved().Target;
    const Veilwork::ScrambleOptions options = host_.Saved().Options;
    const QString table = tables_.SelectedTable()->Name();
    const Platform::DateTime today = PlanViewModel::Today();
    Services::VeilworkServices* hub = &hub_;
    return RunAsync(
        [=, this] {
            auto preview = WithPasswordsAsync<Veilwork::ScramblePreview>([=] {
                return Async::Run([=] {
                    std::shared_ptr<Services::Scrambler> scrambler = hub->CreateScrambler(target, stop);
                    return scrambler->Engine.Preview(target, plan, options, table, 50, today, stop);
                });
            });
            return Async::Then(preview, this, [this, outcome](const std::optional<Veilwork::ScramblePreview>& shown) {
                if (!shown) {
                    // RunAsync has already emptied the status lines and nothing fills them here,
                    // so the outcome alone tells that the prompt was declined.
                    Tell(outcome, Ending::NoPassword);
                    return;
                }
                host_.ShowPreview(*shown);
                Tell(outcome, Ending::Done);
            });
        },
        QStringLiteral("Reading ") + table, outcome);
}

// ---- Confirmation and scramble

QFuture<void> WorkspaceFlows::ScrambleAsync(std::stop_token stop) {
    auto outcome = std::make_shared<RunOutcome>();
    lastScramble_ = outcome;
    // Sharing ownership keeps this schema alive while the window is open and the backup runs, even
    // if the host moves on to a newer one.
    std::shared_ptr<const DatabaseSchema> schema = host_.SharedSchema();
    if (!planning_.Plan() || !schema) {
        Tell(outcome, Ending::NotStarted);
        return Async::Ready();
    }
    const Sql::SqlTarget target = host_.Saved().Target;
    const bool canBackUp = Sql::SqlBackup::CanBackUp(target, schema->ServerInfo);
    const Services::ScrambleDefaults remembered = hub_.Store->Defaults();
    // The backup box starts ticked only if a backup is possible and was chosen before: with a
    // remembered true but canBackUp false, it starts unticked.
    auto choices = std::make_shared<ConfirmationViewModel>(
        QStringLiteral("Scramble ") + target.Database + QStringLiteral(" on ") + target.Server + u'?',
        WorkspaceTexts::ConfirmText(*planning_.Plan(), host_.Saved().Options, target.Database), target.Database,
        canBackUp, canBackUp && remembered.BackUp, remembered.ReadAfter);
    return Async::Then(confirmation_.ShowScrambleAsync(choices), this,
                       [this, choices, schema, stop, outcome]() -> QFuture<void> {
                           if (!choices->Confirmed()) {
                               // The status lines stay as the run before left them.
                               Tell(outcome, Ending::Closed);
                               return Async::Ready();
                           }
                           try {
                               hub_.Store->SaveScrambleDefaults(choices->Defaults());
                           } catch (const Desktop::Settings::FileAccessException&) {
                               // Remembering the choices is a convenience: the scramble goes on.
                           }
                           status_.SetIsScrambling(true);
                           QFuture<void> run = RunScrambleAsync(choices, host_.Saved().Options, schema, stop, outcome);
                           // The flag also covers the read afterwards, because the future of `run`
                           // ends only after it. Settle's futures do not fail, so a failed
                           // scramble still gets here.
                           return Async::Then(run, this, [this] { status_.SetIsScrambling(false); });
                       });
}

QFuture<void> WorkspaceFlows::RunScrambleAsync(std::shared_ptr<ConfirmationViewModel> choices,
                                               Veilwork::ScrambleOptions options,
                                               std::shared_ptr<const DatabaseSchema> schema, std::stop_token stop,
                                               std::shared_ptr<RunOutcome> outcome) {
    // The window's choices, the date and the time are taken before the worker starts; the worker
    // sees these values and does not go back to the view model.
    const Sql::SqlTarget target = host_.Saved().Target;
    const QString database = target.Database;
    const bool backUp = choices->BackUp();
    const bool readAfter = choices->ReadAfter();
    const Platform::DateTime today = PlanViewModel::Today();
    const Platform::DateTimeOffset now = Now();
    Services::VeilworkServices* hub = &hub_;
    // Carries the message from the work to the continuation below. It stays null unless the
    // scramble finished, and that null is the sign tested there.
    auto result = std::make_shared<QString>();

    QFuture<void> run = RunAsync(
        [=, this] {
            auto summary = WithPasswordsAsync<ScrambleSummary>([=, this] {
                return Async::RunRelayed<QString>(
                    this, [this](const QString& step) { status_.SetProgress(step); },
                    [=](const Async::Relay<QString>& report) {
                        std::shared_ptr<Services::Scrambler> scrambler = hub->CreateScrambler(target, stop);
                        std::optional<QString> place;
                        if (backUp) {
                            // The backup comes first, and an exception from it leaves the worker
                            // before Scramble is called, so no table is changed after a failed
                            // backup.
                            place = scrambler->Engine.BackUp(target, *schema, now, stop);
                            report(QStringLiteral("Scrambling ") + database);
                        }
                        // Takes the options and the date, not the plan behind the confirmation
                        // text.
                        ScrambleSummary done = scrambler->Engine.Scramble(
                            target, options, today, [&report](const QString& step) { report(step); }, stop);
                        done.Backup = place;
                        return done;
                    });
            });
            // Only stores the message; Done is told later, after the optional read. With a backup
            // it reads like "Scrambled Shop: 1,204 rows in 3 tables. Backed it up first to " and
            // the place, then any notes.
            return Async::Then(summary, this, [=](const std::optional<ScrambleSummary>& done) {
                if (!done) {
                    Tell(outcome, Ending::NoPassword);
                    return;
                }
                *result =
                    QStringLiteral("Scrambled ") + database + QStringLiteral(": ") + WorkspaceTexts::Done(*done) +
                    u'.' +
                    (done->Backup ? QStringLiteral(" Backed it up first to ") + *done->Backup + u'.' : QString()) +
                    WorkspaceTexts::NotesText(*done);
            });
        },
        (backUp ? QStringLiteral("Backing up ") : QStringLiteral("Scrambling ")) + database, outcome, true);

    return Async::Then(run, this, [this, result, readAfter, stop, outcome]() -> QFuture<void> {
        // Null after a stop, a failure or a declined prompt, each of which has already told the
        // outcome. Reading on would only hide that ending.
        if (result->isNull())
            return Async::Ready();  // the outcome says why
        if (!readAfter) {
            status_.SetMessage(*result + QStringLiteral(" Read the database again to see it now."));
            Tell(outcome, Ending::Done, status_.Message());
            return Async::Ready();
        }
        // The read gets an outcome of its own, since Settle would otherwise mark a finished
        // scramble as Failed or Stopped.
        auto read = std::make_shared<RunOutcome>();
        return Async::Then(Read(stop, read), this, [this, result, outcome, read] {
            // Set after the read because a cancelled read leaves its own message, which would hide
            // what the scramble did.
            status_.SetMessage(*result);
            Tell(outcome, Ending::Done, *result);
            // A read that was stopped is not counted as an error: ReadError stays empty and the
            // scramble is still Done.
            if (read->End == Ending::Failed || read->End == Ending::NoPassword)
                outcome->ReadError = read->Text;
        });
    });
}

}  // namespace Vantrel::App::Workspace
