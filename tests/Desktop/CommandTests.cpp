// View-model support: change notifications, commands, asynchronous
// commands (continuations: tests/Core/AsyncTests).

#include "DesktopTestSupport.h"

#include "Core/Async/Async.h"

#include "Core/Http/HttpClient.h"
#include "Desktop/ViewModels/Command.h"
#include "Desktop/ViewModels/ViewModelBase.h"
#include "tests/support/fixtures/CaughtFailures.h"
#include "tests/support/fixtures/FakeDialogs.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <QTest>


namespace Vantrel::Desktop::Tests {
namespace {

using ViewModels::AsyncCommand;
using ViewModels::Command;

using Testing::CaughtFailures;

class Sample : public ViewModels::ViewModelBase {
    Q_OBJECT
    Q_PROPERTY(QString name READ Name NOTIFY NameChanged)
    Q_PROPERTY(int count READ Count NOTIFY CountChanged)

public:
    QString Name() const { return name_; }
    void SetName(const QString& name) { Set(name_, name, &Sample::NameChanged); }
    int Count() const { return count_; }
    void SetCount(int count) { Set(count_, count, &Sample::CountChanged); }
    void Announce(const char* name) { RaisePropertyChanged(name); }

signals:
    void NameChanged();
    void CountChanged();

private:
    QString name_;
    int count_ = 0;
};

TEST(ViewModelBase, NotifiesOnlyRealChangesAndTellsNoneFromEmpty) {
    Sample sample;
    QSignalSpy names(&sample, &Sample::NameChanged);
    QSignalSpy counts(&sample, &Sample::CountChanged);
    sample.SetName(QString());  // none to none
    sample.SetName(QStringLiteral(""));
    sample.SetName(QStringLiteral(""));
    sample.SetName(QStringLiteral("a"));
    sample.SetName(QStringLiteral("A"));
    sample.SetName(QString());
    EXPECT_EQ(names.count(), 4);
    sample.SetCount(0);
    sample.SetCount(3);
    sample.SetCount(3);
    EXPECT_EQ(counts.count(), 1);
    sample.Announce("count");
    sample.Announce("nothing");
    EXPECT_EQ(counts.count(), 2);
}

TEST(Command, RunsOnlyWhenItCanAndStopsFailures) {
    CaughtFailures caught;
    bool allowed = false;
    int runs = 0;
    Command* command = Command::Make(
        nullptr,
        [&] {
            ++runs;
            if (runs == 2)
                throw VantrelException(QStringLiteral("The action failed."));
        },
        [&] { return allowed; });
    std::unique_ptr<Command> owner(command);
    QSignalSpy changed(command, &Command::CanExecuteChanged);

    command->execute();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(command->CanExecute());
    allowed = true;
    command->Reevaluate();
    command->Reevaluate();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(command->CanExecute());
    command->execute();
    command->execute();  // throws inside: reported, not passed on
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(caught.messages, QStringList({QStringLiteral("The action failed.")}));
}

TEST(Command, TakesAParameter) {
    QVariant seen;
    Command command([&](const QVariant& p) { seen = p; }, [](const QVariant& p) { return p.toInt() > 1; }, nullptr);
    EXPECT_FALSE(command.canExecuteWith(1));
    command.execute(1);
    EXPECT_FALSE(seen.isValid());
    command.execute(2);
    EXPECT_EQ(seen.toInt(), 2);
}

TEST(AsyncCommand, RunsOnceAtATimeWithAFreshStopTokenAndACancelCommand) {
    CaughtFailures caught;
    std::vector<std::stop_token> tokens;
    std::shared_ptr<QPromise<void>> pending;
    AsyncCommand command(
        [&](std::stop_token stop) {
            tokens.push_back(stop);
            pending = std::make_shared<QPromise<void>>();
            pending->start();
            return pending->future();
        },
        {}, nullptr);
    Command* cancel = command.CancelCommand();
    EXPECT_FALSE(cancel->CanExecute());

    ViewModels::CommandBase& asRun = command;  // as views and key bindings hold it
    EXPECT_TRUE(asRun.canExecuteWith({}));
    const QFuture<void> first = command.ExecuteAsync();
    EXPECT_TRUE(command.Running());
    EXPECT_FALSE(command.CanExecute());
    EXPECT_FALSE(asRun.canExecuteWith({}));
    EXPECT_TRUE(cancel->CanExecute());
    command.execute();  // refused while running
    EXPECT_EQ(tokens.size(), 1u);

    cancel->execute();
    EXPECT_TRUE(tokens[0].stop_requested());
    pending->setException(std::make_exception_ptr(OperationCanceledException()));
    pending->finish();
    ASSERT_TRUE(WaitUntil([&] { return !command.Running(); }));
    EXPECT_TRUE(caught.messages.isEmpty());  // a cancellation ends quietly
    EXPECT_FALSE(cancel->CanExecute());

    command.ExecuteAsync();
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_FALSE(tokens[1].stop_requested());
    pending->setException(std::make_exception_ptr(VantrelException(QStringLiteral("The run failed."))));
    pending->finish();
    ASSERT_TRUE(WaitUntil([&] { return !command.Running(); }));
    EXPECT_EQ(caught.messages, QStringList({QStringLiteral("The run failed.")}));

    // A server that never answered is a failure the user must see, not a
    // cancellation: nobody asked for the stop.
    command.ExecuteAsync();
    pending->setException(
        std::make_exception_ptr(Core::Http::HttpTimeoutException(QStringLiteral("The server did not answer."))));
    pending->finish();
    ASSERT_TRUE(WaitUntil([&] { return !command.Running(); }));
    EXPECT_EQ(caught.messages,
              QStringList({QStringLiteral("The run failed."), QStringLiteral("The server did not answer.")}));
}

// A long flow run by an AsyncCommand: confirm, back up, scramble, read
// again; each step waits without blocking and continues on the UI thread.
class ScrambleFlow : public ViewModels::ViewModelBase {
public:
    explicit ScrambleFlow(ViewModels::IDialogService& dialogs) : dialogs_(dialogs) {
        scramble_ = new AsyncCommand([this](std::stop_token stop) { return ScrambleAsync(stop); }, {}, this);
    }
    AsyncCommand* Scramble() const { return scramble_; }
    QStringList steps;

private:
    QFuture<void> ScrambleAsync(std::stop_token stop) {
        namespace Async = Core::Async;
        return Async::Then(
            dialogs_.ConfirmAsync(QStringLiteral("Scramble Shop?"), QString()), this, [this, stop](bool yes) {
                if (!yes)
                    return Async::Ready();
                steps << QStringLiteral("confirmed");
                return Async::Then(
                    Async::Run([stop] { return BackUp(stop); }), this, [this, stop](const QString& backup) {
                        steps << QStringLiteral("backed up to ") + backup;
                        return Async::Then(Async::Run([stop] { return Scramble(stop); }), this, [this](int tables) {
                            steps << QStringLiteral("scrambled %1").arg(tables);
                            return Async::Then(Async::Run(ReadAgain), this,
                                               [this] { steps << QStringLiteral("read again"); });
                        });
                    });
            });
    }
    static QString BackUp(std::stop_token stop) {
        if (stop.stop_requested())
            throw OperationCanceledException();
        return QStringLiteral("Shop.bak");
    }
    static int Scramble(std::stop_token stop) {
        if (stop.stop_requested())
            throw OperationCanceledException();
        return 3;
    }
    static void ReadAgain() { throw VantrelException(QStringLiteral("The schema could not be read.")); }

    ViewModels::IDialogService& dialogs_;
    AsyncCommand* scramble_;
};

TEST(AsyncCommand, RunsAFlowOfChainedStepsAndReportsWhereItFailed) {
    CaughtFailures caught;
    Testing::ScriptedDialogs dialogs;
    dialogs.answers = {false, true};
    ScrambleFlow flow(dialogs);
    QFuture<void> declined = flow.Scramble()->ExecuteAsync();
    ASSERT_TRUE(WaitUntil([&] { return !flow.Scramble()->Running(); }));
    EXPECT_TRUE(flow.steps.isEmpty());

    QFuture<void> run = flow.Scramble()->ExecuteAsync();
    EXPECT_TRUE(flow.Scramble()->Running());
    ASSERT_TRUE(WaitUntil([&] { return !flow.Scramble()->Running(); }));
    EXPECT_EQ(flow.steps, QStringList({"confirmed", "backed up to Shop.bak", "scrambled 3"}));
    EXPECT_EQ(caught.messages, QStringList({QStringLiteral("The schema could not be read.")}));
    EXPECT_EQ(dialogs.asked, QStringList({"Scramble Shop?|", "Scramble Shop?|"}));
}

}  // namespace
}  // namespace Vantrel::Desktop::Tests

#include "CommandTests.moc"
