// The async toolkit: work on the pool, continuations on the receiver's
// thread, chains, failures caught on the way, the end of a chain, and
// progress relays.

#include "LogTestSupport.h"

#include "Core/Async/Async.h"
#include "Core/Async/Relay.h"
#include "Core/Diagnostics/DiagnosticLog.h"
#include "tests/support/fixtures/CaughtFailures.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>

namespace Vantrel::Core::Tests {
namespace {

bool WaitUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, 30'000); }

template <class T>
bool WaitFor(const QFuture<T>& future) {
    return WaitUntil([&] { return future.isFinished(); });
}

// Lets the event loop run a while, for things that must NOT happen.
void Settle() {
    for (int i = 0; i < 5; ++i)
        QTest::qWait(10);
}

// The message of the failure `future` ended with; "cancelled" for a
// cancellation, "" for none.
template <class T>
QString OutcomeOf(const QFuture<T>& future) {
    try {
        Async::ResultOf(future);
        return QString();
    } catch (const OperationCanceledException&) {
        return QStringLiteral("cancelled");
    } catch (const VantrelException& e) {
        return e.Message();
    }
}

VantrelException Failure(const char* message) { return VantrelException(QString::fromUtf8(message)); }

using Testing::CaughtFailures;

// ---- Finished futures and ResultOf

TEST(Async, FinishedFuturesReadAsTheirOutcome) {
    EXPECT_EQ(Async::ResultOf(Async::Ready(7)), 7);
    EXPECT_EQ(OutcomeOf(Async::Ready()), QString());
    EXPECT_EQ(OutcomeOf(Async::Failed<int>(std::make_exception_ptr(Failure("It failed.")))), "It failed.");
    EXPECT_EQ(OutcomeOf(Async::Canceled<int>()), "cancelled");
    EXPECT_EQ(OutcomeOf(Async::Canceled()), "cancelled");
    QFuture<int> dropped;
    {
        QPromise<int> promise;
        dropped = promise.future();
        promise.start();
    }  // a promise dropped without a value
    EXPECT_EQ(OutcomeOf(dropped), "cancelled");
}

// ---- Run

TEST(Async, RunWorksOnThePoolAndKeepsTheFailuresOwnType) {
    const QThread* ui = QThread::currentThread();
    std::atomic<const QThread*> worker{nullptr};
    QFuture<int> done = Async::Run([&] {
        worker = QThread::currentThread();
        return 42;
    });
    ASSERT_TRUE(WaitFor(done));
    EXPECT_EQ(done.result(), 42);
    EXPECT_NE(worker.load(), ui);
    EXPECT_EQ(worker.load()->parent(), nullptr);

    QFuture<int> failing = Async::Run([]() -> int { throw std::invalid_argument("not wrapped"); });
    ASSERT_TRUE(WaitFor(failing));
    EXPECT_THROW(Async::ResultOf(failing), std::invalid_argument);
    EXPECT_EQ(&Async::Pool(), QThreadPool::globalInstance());
    EXPECT_GE(Async::Pool().maxThreadCount(), 32);
}

// ---- Then

TEST(Async, ThenChainsValuesAndFuturesOnTheReceiversThread) {
    QObject receiver;
    const QThread* ui = QThread::currentThread();
    QStringList threads;
    auto note = [&] { threads << (QThread::currentThread() == ui ? "ui" : "worker"); };
    QFuture<QString> chain =
        Async::Then(Async::Then(Async::Run([] { return 20; }), &receiver,
                                [&](int value) {
                                    note();
                                    return Async::Run([value] { return value + 1; });  // a future: flattened
                                }),
                    &receiver, [&](int value) {
                        note();
                        return QString::number(value * 2);
                    });
    ASSERT_TRUE(WaitFor(chain));
    EXPECT_EQ(Async::ResultOf(chain), QStringLiteral("42"));
    EXPECT_EQ(threads, QStringList({"ui", "ui"}));

    // Without a value in or out.
    int steps = 0;
    QFuture<void> plain = Async::Then(Async::Then(Async::Ready(), &receiver, [&] { ++steps; }), &receiver, [&] {
        ++steps;
        return Async::Ready();
    });
    ASSERT_TRUE(WaitFor(plain));
    EXPECT_EQ(OutcomeOf(plain), QString());
    EXPECT_EQ(steps, 2);
}

TEST(Async, AFailureSkipsTheStepsAfterItAndReachesTheEnd) {
    struct Case {
        const char* name;
        std::function<QFuture<int>(QObject&, int& steps)> chain;
        const char* outcome;
        int steps;
    };
    const std::vector<Case> cases{
        {"FailedWork",
         [](QObject& r, int& steps) {
             auto first = Async::Run([]() -> int { throw Failure("The work failed."); });
             return Async::Then(Async::Then(first, &r, [&steps](int v) { return ++steps + v; }), &r,
                                [&steps](int v) { return ++steps + v; });
         },
         "The work failed.", 0},
        {"ThrowingStep",
         [](QObject& r, int& steps) {
             auto first = Async::Then(Async::Ready(1), &r, [&steps](int) -> int {
                 ++steps;
                 throw Failure("The step failed.");
             });
             return Async::Then(first, &r, [&steps](int v) { return ++steps + v; });
         },
         "The step failed.", 1},
        {"FailedInnerFuture",
         [](QObject& r, int& steps) {
             auto first = Async::Then(Async::Ready(1), &r, [&steps](int) {
                 ++steps;
                 return Async::Failed<int>(std::make_exception_ptr(Failure("The inner work failed.")));
             });
             return Async::Then(first, &r, [&steps](int v) { return ++steps + v; });
         },
         "The inner work failed.", 1},
        {"CanceledWork",
         [](QObject& r, int& steps) {
             return Async::Then(Async::Canceled<int>(), &r, [&steps](int v) { return ++steps + v; });
         },
         "cancelled", 0},
    };
    for (const Case& c : cases) {
        QObject receiver;
        int steps = 0;
        QFuture<int> end = c.chain(receiver, steps);
        QString handled = QStringLiteral("not handled");
        Async::Handle(end, &receiver, [&](const QFuture<int>& done) { handled = OutcomeOf(done); });
        ASSERT_TRUE(WaitUntil([&] { return handled != QStringLiteral("not handled"); })) << c.name;
        EXPECT_EQ(handled, QString::fromUtf8(c.outcome)) << c.name;
        EXPECT_EQ(steps, c.steps) << c.name;
    }
}

TEST(Async, AReceiverThatIsGoneGetsNoContinuationAndItsChainEndsCancelled) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    QFuture<int> work = Async::Run([released] {
        released.wait();
        return 1;
    });
    bool ran = false;
    auto receiver = std::make_unique<QObject>();
    QFuture<int> next = Async::Then(work, receiver.get(), [&](int v) {
        ran = true;
        return v;
    });
    bool handled = false;
    Async::Handle(work, receiver.get(), [&](const QFuture<int>&) { handled = true; });
    receiver.reset();
    release.set_value();
    ASSERT_TRUE(WaitFor(next));
    Settle();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(handled);
    EXPECT_EQ(OutcomeOf(next), "cancelled");
}

// ---- Catch

class LoginRefused : public VantrelException {
public:
    using VantrelException::VantrelException;
};

TEST(Async, CatchTakesTheFailuresOfItsTypeAndLetsEverythingElsePass) {
    struct Case {
        const char* name;
        std::function<QFuture<int>()> future;
        std::function<QFuture<int>(QObject&, QFuture<int>)> chain;
        const char* outcome;  // "" for a value
        int value;
    };
    auto failing = [](auto failure) {
        return [failure] { return Async::Failed<int>(std::make_exception_ptr(failure)); };
    };
    auto asValue = [](QObject& r, QFuture<int> f) {
        return Async::Catch<LoginRefused>(f, &r,
                                          [](const LoginRefused& e) { return static_cast<int>(e.Message().size()); });
    };
    auto asFuture = [](QObject& r, QFuture<int> f) {
        return Async::Catch<LoginRefused>(f, &r, [](const LoginRefused&) { return Async::Run([] { return 7; }); });
    };
    auto anyVantrel = [](QObject& r, QFuture<int> f) {
        return Async::Catch<VantrelException>(f, &r, [](const VantrelException&) { return 1; });
    };
    auto throwing = [](QObject& r, QFuture<int> f) {
        return Async::Catch<LoginRefused>(f, &r, [](const LoginRefused&) -> int { throw Failure("Asked twice."); });
    };
    const std::vector<Case> cases{
        {"AValuePasses", [] { return Async::Ready(3); }, asValue, "", 3},
        {"ItsTypeGivesAValue", failing(LoginRefused(QStringLiteral("Refused."))), asValue, "", 8},
        {"ItsTypeGivesAFuture", failing(LoginRefused(QStringLiteral("Refused."))), asFuture, "", 7},
        {"AnotherTypePasses", failing(Failure("The server is gone.")), asValue, "The server is gone.", 0},
        {"ADerivedTypeIsCaught", failing(LoginRefused(QStringLiteral("Refused."))), anyVantrel, "", 1},
        {"ACancellationPassesEvenABaseCatch", [] { return Async::Canceled<int>(); }, anyVantrel, "cancelled", 0},
        {"AFailingHandlerFails", failing(LoginRefused(QStringLiteral("Refused."))), throwing, "Asked twice.", 0},
    };
    for (const Case& c : cases) {
        QObject receiver;
        const QFuture<int> caught = c.chain(receiver, c.future());
        ASSERT_TRUE(WaitFor(caught)) << c.name;
        EXPECT_EQ(OutcomeOf(caught), QString::fromUtf8(c.outcome)) << c.name;
        if (!*c.outcome) {
            EXPECT_EQ(caught.result(), c.value) << c.name;
        }
    }
}

// ---- Handle and Forget

TEST(Async, AFailureTheHandlerThrowsGoesToTheFailureBoundary) {
    CaughtFailures caught;
    QObject receiver;
    bool ran = false;
    Async::Handle(Async::Run([] { return 1; }), &receiver, [&](const QFuture<int>& done) {
        ran = Async::ResultOf(done) == 1;
        throw Failure("The handler failed.");
    });
    ASSERT_TRUE(WaitUntil([&] { return !caught.messages.isEmpty(); }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(caught.messages, QStringList({QStringLiteral("The handler failed.")}));
}

TEST(Async, ForgottenFailuresAreLoggedAsBackgroundTasks) {
    CaughtFailures caught;
    QTemporaryDir logs;
    const auto file = Diagnostics::DiagnosticLog::TurnOn(logs.path());
    ASSERT_TRUE(file);
    auto failing = Async::Run([]() -> int { throw Failure("Nobody looked."); });
    Async::Forget(failing);
    Async::Forget(Async::Canceled<int>());
    ASSERT_TRUE(WaitFor(failing));
    Settle();
    Diagnostics::DiagnosticLog::TurnOff();
    const QString log = ReadText(*file);
    EXPECT_TRUE(
        log.contains(QStringLiteral("[Task] A background task failed: Vantrel::VantrelException: Nobody looked.")))
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("[Task]")), 1);
    EXPECT_TRUE(caught.messages.isEmpty());  // no crash window for it
}

// ---- Relay

TEST(Relay, HandsStepsToTheReceiversThreadInOrder) {
    QObject receiver;
    const QThread* ui = QThread::currentThread();
    QStringList seen;
    bool allOnUi = true;
    Async::Relay<QString> relay(&receiver, [&](const QString& step) {
        allOnUi &= QThread::currentThread() == ui;
        seen << step;
    });
    QFuture<void> work = Async::Run([relay] {
        for (int i = 0; i < 200; ++i)
            relay(QString::number(i));
    });
    ASSERT_TRUE(WaitFor(work));
    ASSERT_TRUE(WaitUntil([&] { return seen.size() == 200; }));
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(seen[i], QString::number(i));
    EXPECT_TRUE(allOnUi);
    EXPECT_FALSE(relay.ReceiverGone());
}

TEST(Relay, DropsStepsOnceTheReceiverIsGone) {
    CaughtFailures caught;
    auto receiver = std::make_unique<QObject>();
    std::atomic<int> seen{0};
    Async::Relay<int> relay(receiver.get(), [&](int) { ++seen; });
    relay.Post(1);  // queued, not yet delivered
    receiver.reset();
    EXPECT_TRUE(relay.ReceiverGone());
    QFuture<void> work = Async::Run([relay] {
        for (int i = 0; i < 100; ++i)
            relay.Post(i);
    });
    ASSERT_TRUE(WaitFor(work));
    Settle();
    EXPECT_EQ(seen, 0);
    EXPECT_TRUE(caught.messages.isEmpty());
}

TEST(Relay, AFailingStepGoesToTheFailureBoundary) {
    CaughtFailures caught;
    QObject receiver;
    Async::Relay<int> relay(&receiver, [](int) { throw Failure("The step cannot be shown."); });
    relay.Post(1);
    ASSERT_TRUE(WaitUntil([&] { return !caught.messages.isEmpty(); }));
    EXPECT_EQ(caught.messages, QStringList({QStringLiteral("The step cannot be shown.")}));
}

TEST(Relay, RunRelayedFinishesAfterTheLastStep) {
    QObject receiver;
    QStringList seen;
    QStringList seenAtEnd;
    QFuture<int> run = Async::RunRelayed<QString>(
        &receiver, [&](const QString& step) { seen << step; },
        [](const Async::Relay<QString>& status) {
            for (const char* step : {"Reading", "Scrambling", "Done"})
                status(QString::fromUtf8(step));
            return 3;
        });
    bool ended = false;
    Async::Handle(run, &receiver, [&](const QFuture<int>&) {
        seenAtEnd = seen;
        ended = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return ended; }));
    EXPECT_EQ(Async::ResultOf(run), 3);
    EXPECT_EQ(seenAtEnd, QStringList({"Reading", "Scrambling", "Done"}));
}

TEST(Relay, RunRelayedKeepsItsOutcomeWhenDeferredDeletesRunFirst) {
    // QTest's waits, and some of Qt's own code, delete the objects whose
    // deletion is due before they deliver the calls queued to them: the
    // relay's end must not go before its last call, or a work that succeeded
    // reads as cancelled.
    QObject receiver;
    std::promise<void> go;
    std::shared_future<void> going = go.get_future().share();
    bool stepped = false;
    QFuture<int> run = Async::RunRelayed<QString>(
        &receiver, [&](const QString&) { stepped = true; }, [going](const Async::Relay<QString>& status) {
            status(QStringLiteral("Writing"));
            going.wait();
            return 7;
        });
    ASSERT_TRUE(WaitUntil([&] { return stepped; }));
    // The work ends: its outcome is queued, then the relay's end goes.
    go.set_value();
    ASSERT_TRUE(Async::WaitForIdle(std::chrono::seconds(30)));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(WaitFor(run));
    EXPECT_FALSE(run.isCanceled());
    EXPECT_EQ(Async::ResultOf(run), 7);
}

TEST(Relay, RunRelayedEndsWithTheFirstFailure) {
    struct Case {
        const char* name;
        bool stepFails;
        bool workFails;
        const char* outcome;
        int steps;
    };
    const std::vector<Case> cases{
        {"StepFails", true, false, "The piece cannot be shown.", 1},
        {"WorkFails", false, true, "The provider failed.", 3},
        {"BothFail", true, true, "The piece cannot be shown.", 1},
    };
    for (const Case& c : cases) {
        QObject receiver;
        int steps = 0;
        QFuture<void> run = Async::RunRelayed<int>(
            &receiver,
            [&](int) {
                ++steps;
                if (c.stepFails)
                    throw Failure("The piece cannot be shown.");
            },
            [c](const Async::Relay<int>& post) {
                for (int i = 0; i < 3; ++i)
                    post(i);
                if (c.workFails)
                    throw Failure("The provider failed.");
            });
        ASSERT_TRUE(WaitFor(run)) << c.name;
        EXPECT_EQ(OutcomeOf(run), QString::fromUtf8(c.outcome)) << c.name;
        EXPECT_EQ(steps, c.steps) << c.name;
    }
}

// QTest::qWait, and whatever else delivers deferred deletions before the
// other posted events, must not drop the steps and the end a worker has
// queued already.
TEST(Relay, DeferredDeletionsDeliveredFirstDropNothingQueued) {
    int cancelled = 0;
    for (int run = 0; run < 300; ++run) {
        QObject receiver;
        QStringList seen;
        QFuture<int> relayed = Async::RunRelayed<QString>(
            &receiver, [&](const QString& step) { seen << step; },
            [](const Async::Relay<QString>& status) {
                status(QStringLiteral("one"));
                status(QStringLiteral("two"));
                return 2;
            });
        // As QTest::qWait turns the loop: deletions first, then the rest.
        while (!relayed.isFinished()) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        if (OutcomeOf(relayed) == QStringLiteral("cancelled"))
            ++cancelled;
        else
            EXPECT_EQ(seen, QStringList({"one", "two"})) << run;
    }
    EXPECT_EQ(cancelled, 0);
}

TEST(Relay, RunRelayedEndsCancelledWhenTheReceiverGoesFirst) {
    auto receiver = std::make_unique<QObject>();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    int seen = 0;
    QFuture<int> run = Async::RunRelayed<int>(
        receiver.get(), [&](int) { ++seen; },
        [released](const Async::Relay<int>& post) {
            released.wait();
            post(1);
            return 1;
        });
    receiver.reset();
    release.set_value();
    ASSERT_TRUE(Async::WaitForIdle(std::chrono::seconds(30)));
    ASSERT_TRUE(WaitFor(run));
    EXPECT_EQ(OutcomeOf(run), "cancelled");
    EXPECT_EQ(seen, 0);
}

}  // namespace
}  // namespace Vantrel::Core::Tests
