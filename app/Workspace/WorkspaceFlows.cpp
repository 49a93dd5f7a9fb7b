// The workspace's flows off the UI thread: reading the schema, previewing a
// table, and the scramble with its confirmation and backup. Each takes on
// the UI thread what its worker needs, runs the database work on the
// program's pool, and shows the outcome when it comes back; a password
// prompt comes first where the target signs in with a SQL login, and once
// more when the server refuses the password.

#include "app/Workspace/WorkspaceViewModel.h"

#include "Core/Async/Async.h"
#include "Core/Async/Relay.h"
#include "Desktop/Errors/ErrorText.h"
#include "Desktop/Settings/StoreFile.h"
#include "Sql/SqlBackup.h"
#include "Sql/SqlPasswordRequiredException.h"
#include "app/Services/ScrambleStore.h"
#include "app/Services/VeilworkServices.h"
#include "app/Workspace/ConfirmationViewModel.h"
#include "app/Workspace/IConfirmationWindow.h"

#include <QDateTime>

namespace Vantrel::App::Workspace {

namespace Async = Core::Async;
using Sql::Schema::DatabaseSchema;
using Veilwork::ScrambleSummary;

namespace {

const QString Cancelled = QStringLiteral("Cancelled. Nothing was changed.");

}  // namespace

Platform::DateTime WorkspaceViewModel::Today() {
    return Platform::DateTime::FromQDateTime(QDateTime::currentDateTime()).Date();
}

Platform::DateTimeOffset WorkspaceViewModel::Now() {
    const QDateTime now = QDateTime::currentDateTime();
    return Platform::DateTimeOffset(Platform::DateTime::FromQDateTime(now),
                                    Platform::TimeSpan::FromSeconds(now.offsetFromUtc()));
}

// ---- Passwords around a work

template <class T>
QFuture<std::optional<T>> WorkspaceViewModel::Attempt(Work<T> work) {
    return Async::Then(work(), this, [](const T& value) { return std::optional<T>(value); });
}

template <class T>
QFuture<std::optional<T>> WorkspaceViewModel::WithPasswordsAsync(Work<T> work) {
    const std::vector<Sql::SqlTarget> targets{scramble_.Target};
    return Async::Then(
        hub_.EnsurePasswordsAsync(targets, std::nullopt), this,
        [this, targets, work](bool given) -> QFuture<std::optional<T>> {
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
                                           return Attempt(work);
                                       });
                });
        });
}

// ---- Endings

QFuture<void> WorkspaceViewModel::Settle(const QFuture<void>& flow, const QString& cancelled, bool scrambling) {
    auto settled = Async::StartedPromise();
    Async::Handle(flow, this, [this, settled, cancelled, scrambling](const QFuture<void>& done) {
        try {
            Async::ResultOf(done);
        } catch (const OperationCanceledException& stopped) {
            // A scramble stopped inside a table says which table went back
            // and which were done; anything stopped earlier changed nothing.
            const QString said = stopped.Message();
            SetMessage(scrambling && said != OperationCanceledException().Message() ? said : cancelled);
        } catch (const std::exception& failure) {
            SetError(Desktop::Errors::ErrorText::Short(failure));
        } catch (...) {
            SetError(Desktop::Errors::ErrorText::Short(std::current_exception()));
        }
        SetIsBusy(false);
        SetProgress(QString());
        settled->finish();
    });
    return settled->future();
}

QFuture<void> WorkspaceViewModel::RunAsync(const Work<void>& work, const QString& progress, bool scrambling) {
    SetIsBusy(true);
    SetError(QString());
    SetMessage(QString());
    SetProgress(progress);
    QFuture<void> flow;
    try {
        flow = work();
    } catch (...) {
        flow = Async::Failed(std::current_exception());
    }
    return Settle(flow, Cancelled, scrambling);
}

// ---- Reading

QFuture<void> WorkspaceViewModel::ReadAsync(std::stop_token stop) {
    const Sql::SqlTarget target = scramble_.Target;
    Services::VeilworkServices* hub = &hub_;
    SetIsBusy(true);
    SetError(QString());
    QFuture<std::optional<DatabaseSchema>> read = WithPasswordsAsync<DatabaseSchema>([this, hub, target, stop] {
        return Async::RunRelayed<QString>(
            this, [this](const QString& step) { ShowStep(step); },
            [hub, target, stop](const Async::Relay<QString>& report) {
                std::shared_ptr<Services::Scrambler> scrambler = hub->CreateScrambler(target, stop);
                report(QStringLiteral("Reading ") + target.Database);
                return scrambler->Sql->ReadSchema(target, stop);
            });
    });
    QFuture<void> shown = Async::Then(read, this, [this](const std::optional<DatabaseSchema>& schema) {
        if (!schema) {
            SetError(QStringLiteral("No password was given, so the database was not read."));
            return;
        }
        schema_ = std::make_shared<const DatabaseSchema>(*schema);
        ShowTables();
    });
    return Settle(shown, QStringLiteral("Cancelled. The database was not read."), false);
}

// ---- Preview

QFuture<void> WorkspaceViewModel::PreviewAsync(std::stop_token stop) {
    if (!plan_ || !selected_)
        return Async::Ready();
    const Veilwork::ScramblePlan plan = *plan_;
    const Sql::SqlTarget target = scramble_.Target;
    const Veilwork::ScrambleOptions options = scramble_.Options;
    const QString table = selected_->Name();
    const Platform::DateTime today = Today();
    Services::VeilworkServices* hub = &hub_;
    return RunAsync(
        [=, this] {
            auto preview = WithPasswordsAsync<Veilwork::ScramblePreview>([=] {
                return Async::Run([=] {
                    std::shared_ptr<Services::Scrambler> scrambler = hub->CreateScrambler(target, stop);
                    return scrambler->Engine.Preview(target, plan, options, table, 50, today, stop);
                });
            });
            return Async::Then(preview, this, [this](const std::optional<Veilwork::ScramblePreview>& shown) {
                if (!shown)
                    return;
                SetPreview(new ScramblePreviewViewModel(*shown));
                SetDetailTab(1);
            });
        },
        QStringLiteral("Reading ") + table);
}

// ---- Confirmation and scramble

QFuture<void> WorkspaceViewModel::ScrambleAsync(std::stop_token stop) {
    if (!plan_ || !schema_)
        return Async::Ready();
    const Sql::SqlTarget target = scramble_.Target;
    const bool canBackUp = Sql::SqlBackup::CanBackUp(target, schema_->ServerInfo);
    const Services::ScrambleDefaults remembered = hub_.Store->Defaults();
    auto choices = std::make_shared<ConfirmationViewModel>(
        QStringLiteral("Scramble ") + target.Database + QStringLiteral(" on ") + target.Server + u'?',
        ConfirmText(*plan_, scramble_.Options, target.Database), target.Database, canBackUp,
        canBackUp && remembered.BackUp, remembered.ReadAfter);
    std::shared_ptr<const DatabaseSchema> schema = schema_;
    return Async::Then(confirmation_.ShowScrambleAsync(choices), this, [this, choices, schema, stop]() -> QFuture<void> {
        if (!choices->Confirmed())
            return Async::Ready();
        try {
            hub_.Store->SaveScrambleDefaults(choices->Defaults());
        } catch (const Desktop::Settings::FileAccessException&) {
            // Remembering the choices is a convenience: the scramble goes on.
        }
        SetIsScrambling(true);
        QFuture<void> run = RunScrambleAsync(choices, scramble_.Options, schema, stop);
        return Async::Then(run, this, [this] { SetIsScrambling(false); });
    });
}

QFuture<void> WorkspaceViewModel::RunScrambleAsync(std::shared_ptr<ConfirmationViewModel> choices,
                                                  Veilwork::ScrambleOptions options,
                                                  std::shared_ptr<const DatabaseSchema> schema, std::stop_token stop) {
    const Sql::SqlTarget target = scramble_.Target;
    const QString database = target.Database;
    const bool backUp = choices->BackUp();
    const bool readAfter = choices->ReadAfter();
    const Platform::DateTime today = Today();
    const Platform::DateTimeOffset now = Now();
    Services::VeilworkServices* hub = &hub_;
    auto result = std::make_shared<QString>();

    QFuture<void> run = RunAsync(
        [=, this] {
            auto summary = WithPasswordsAsync<ScrambleSummary>([=, this] {
                return Async::RunRelayed<QString>(
                    this, [this](const QString& step) { ShowStep(step); },
                    [=](const Async::Relay<QString>& report) {
                        std::shared_ptr<Services::Scrambler> scrambler = hub->CreateScrambler(target, stop);
                        std::optional<QString> place;
                        if (backUp) {
                            place = scrambler->Engine.BackUp(target, *schema, now, stop);
                            report(QStringLiteral("Scrambling ") + database);
                        }
                        ScrambleSummary done = scrambler->Engine.Scramble(
                            target, options, today, [&report](const QString& step) { report(step); }, stop);
                        done.Backup = place;
                        return done;
                    });
            });
            return Async::Then(summary, this, [=](const std::optional<ScrambleSummary>& done) {
                if (!done)
                    return;
                *result = QStringLiteral("Scrambled ") + database + QStringLiteral(": ") + Done(*done) + u'.' +
                          (done->Backup ? QStringLiteral(" Backed it up first to ") + *done->Backup + u'.' : QString()) +
                          NotesText(*done);
            });
        },
        (backUp ? QStringLiteral("Backing up ") : QStringLiteral("Scrambling ")) + database, true);

    return Async::Then(run, this, [this, result, readAfter, stop]() -> QFuture<void> {
        if (result->isNull())
            return Async::Ready();
        if (!readAfter) {
            SetMessage(*result + QStringLiteral(" Read the database again to see it now."));
            return Async::Ready();
        }
        return Async::Then(ReadAsync(stop), this, [this, result] { SetMessage(*result); });
    });
}

}  // namespace Vantrel::App::Workspace
