#pragma once
// The program's one toolkit for work off the UI thread and for continuing
// on it afterwards, without nested event loops.
//
//   Run(work)                   `work` on the program's one thread pool; its
//                               result or failure as a QFuture
//   Then(future, receiver, step)
//                               `step(value)` on the receiver's thread once the
//                               future has a value; gives the future of what
//                               the step gives (a plain value or a QFuture)
//   Catch<E>(future, receiver, handler)
//                               `handler(e)` when the future failed with an E;
//                               what it gives takes the failure's place
//   Handle(future, receiver, handler)
//                               the end of a chain: `handler(finished future)`
//                               on the receiver's thread, whatever the outcome
//   Forget(future)              nobody waits: a failure is logged, no more
//   ResultOf(future)            the value of a finished future; rethrows
//   Ready, Failed, Canceled     futures that are finished already
//
// Rules every function here keeps:
// - Futures carry the work's own exception, not wrapped: ResultOf() and
//   QFuture::result() rethrow it as it was thrown. A future that ended
//   without a value (cancelled, or its promise dropped) reads as
//   OperationCanceledException.
// - A continuation runs on the receiver's thread and only while the receiver
//   exists; once the receiver is gone it never runs, and the future Then()
//   gave ends cancelled.
// - Failures are never dropped on the way: a failed future skips every
//   Then() step after it and reaches the Handle() at the end of the chain
//   (or whoever was handed the future: AsyncCommand reports it). A failure
//   that a Handle() handler throws goes to Failures::Report, the crash
//   handler's on-screen path; nothing unwinds into the event loop.
//
// A flow that waits several times is a chain of steps, each a member of the
// view model (a QObject on the UI thread), and a retry is the flow again:
//
//     QFuture<void> PickDatabaseViewModel::UseAsync(QString reason) {
//         return Async::Then(windows_->AskPasswordAsync(server_, login_, reason), this,
//                            [this](const std::optional<SqlPasswordAnswer>& answer) {
//                                if (!answer)
//                                    return Async::Ready();   // the window was closed
//                                auto sql = sql_;             // the work holds what it uses
//                                auto target = TargetWith(*answer);
//                                auto test = Async::Run([sql, target, stop = stop_] { sql->Test(target, stop); });
//                                return Async::Catch<SqlLoginFailedException>(
//                                    Async::Then(test, this, [this, answer] { Use(*answer); }), this,
//                                    [this](const SqlLoginFailedException& e) { return UseAsync(e.Message()); });
//                            });
//     }
//
// Coroutines are not offered: GCC 12 destroys a lambda that stands inside a
// co_await expression twice (co_await Run([stop] {...}) frees the stop
// token's state twice), and Debian's QCoro resumes into a destroyed
// receiver and drops the failure of a task nobody awaits.
//
// Steps a worker reports on the way: see Relay.h.

#include "Core/Diagnostics/Failures.h"
#include "Platform/Types/VantrelException.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace Vantrel::Core::Async {

// The program's one thread pool (Qt's global pool, allowed enough threads
// for work that mostly waits on servers, browsers and disks). Nothing else
// keeps a pool of its own.
QThreadPool& Pool();

// Waits until no work runs in the pool, at most `timeout`; false when some
// still does. For an orderly end of a process or a test.
bool WaitForIdle(std::chrono::milliseconds timeout);

// ---- Finished futures

// A finished future with `value`.
template <class T>
QFuture<T> Ready(T value) {
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return future;
}

// A finished future without a value.
inline QFuture<void> Ready() {
    QPromise<void> promise;
    QFuture<void> future = promise.future();
    promise.start();
    promise.finish();
    return future;
}

// A finished future that failed with `failure`.
template <class T = void>
QFuture<T> Failed(std::exception_ptr failure) {
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.setException(failure);
    promise.finish();
    return future;
}

// A finished future that was cancelled: ResultOf raises
// OperationCanceledException.
template <class T = void>
QFuture<T> Canceled() {
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.future().cancel();
    promise.finish();
    return future;
}

// ---- Reading a finished future

// The value of a finished future; rethrows its failure, and raises
// OperationCanceledException for a future that ended without a value.
template <class T>
T ResultOf(QFuture<T> future) {
    future.waitForFinished();  // finished already: rethrows a stored failure
    if (future.isCanceled() || future.resultCount() == 0)
        throw OperationCanceledException();
    return future.result();
}

inline void ResultOf(QFuture<void> future) {
    future.waitForFinished();
    if (future.isCanceled())
        throw OperationCanceledException();
}

// ---- Promises

// Settles `promise` from what `step` gives back or throws, and finishes it.
template <class T, class Step>
void Settle(QPromise<T>& promise, Step&& step) {
    try {
        if constexpr (std::is_void_v<T>)
            std::forward<Step>(step)();
        else
            promise.addResult(std::forward<Step>(step)());
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

// A promise that has started, shared by the steps that settle it.
template <class T = void>
std::shared_ptr<QPromise<T>> StartedPromise() {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

// ---- Work on the pool

// Runs `work` on the program's pool and gives its result or failure as a
// future, which finishes on the worker's thread. `work` holds copies (or
// shared pointers) of what it uses: the caller may be gone before it ends.
// A long wait inside it honours a stop token the caller captured.
template <class Work>
auto Run(Work work) -> QFuture<std::invoke_result_t<Work&>> {
    using T = std::invoke_result_t<Work&>;
    auto promise = StartedPromise<T>();
    QFuture<T> future = promise->future();
    Pool().start([promise, work = std::move(work)]() mutable { Settle(*promise, work); });
    return future;
}

// ---- Continuations on the receiver's thread

namespace Detail {

template <class T>
struct IsFuture : std::false_type {};
template <class T>
struct IsFuture<QFuture<T>> : std::true_type {};

// What a step gives as a future's value type: U for U and for QFuture<U>.
template <class R>
struct FlattenedOf {
    using type = R;
};
template <class U>
struct FlattenedOf<QFuture<U>> {
    using type = U;
};

// What step(value of QFuture<T>) gives.
template <class T, class Step>
struct StepResult {
    using type = std::invoke_result_t<Step&, const T&>;
};
template <class Step>
struct StepResult<void, Step> {
    using type = std::invoke_result_t<Step&>;
};

// Calls `done(future)` on `receiver`'s thread once `future` has finished,
// unless `receiver` is gone by then; `done` is dropped with the receiver.
template <class T, class Done>
void WhenFinished(const QFuture<T>& future, QObject* receiver, Done done) {
    Q_ASSERT(receiver);
    auto* watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        done(watcher->future());
    });
    watcher->setFuture(future);
}

// Settles `promise` (started) with what `inner` ends with: its value, its
// failure, or a cancellation.
template <class U>
void Forward(const QFuture<U>& inner, QObject* receiver, std::shared_ptr<QPromise<U>> promise) {
    WhenFinished(inner, receiver,
                 [promise](const QFuture<U>& done) { Settle(*promise, [&] { return ResultOf(done); }); });
}

}  // namespace Detail

// Once `future` has a value, runs `step(value)` (`step()` for a future
// without one) on `receiver`'s thread and gives the future of what the step
// gives back: a plain value, or a QFuture whose outcome then becomes the
// outcome. A failure of `future`, or one `step` throws, fails the given
// future and skips the step; when `receiver` is gone before the step could
// run, the step never runs and the given future ends cancelled. Call it on
// `receiver`'s thread.
template <class T, class Step>
auto Then(const QFuture<T>& future, QObject* receiver, Step step)
    -> QFuture<typename Detail::FlattenedOf<typename Detail::StepResult<T, Step>::type>::type> {
    using R = typename Detail::StepResult<T, Step>::type;
    using U = typename Detail::FlattenedOf<R>::type;
    auto promise = StartedPromise<U>();
    QFuture<U> result = promise->future();
    Detail::WhenFinished(future, receiver, [promise, receiver, step = std::move(step)](const QFuture<T>& done) mutable {
        (void)receiver;  // used only when the step gives a future
        try {
            if constexpr (Detail::IsFuture<R>::value) {
                R next;
                if constexpr (std::is_void_v<T>) {
                    ResultOf(done);
                    next = step();
                } else {
                    next = step(ResultOf(done));
                }
                Detail::Forward(next, receiver, promise);
                return;
            } else {
                Settle(*promise, [&] {
                    if constexpr (std::is_void_v<T>) {
                        ResultOf(done);
                        return step();
                    } else {
                        return step(ResultOf(done));
                    }
                });
                return;
            }
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
        }
    });
    return result;
}

// When `future` failed with an E (or a type derived from it), runs
// `handler(e)` on `receiver`'s thread and gives what it gives back (a T or a
// QFuture<T>) in the failure's place; a handler that throws fails the given
// future with that. Any other outcome (a value, another failure, a
// cancellation, even when E is a base of OperationCanceledException) passes
// through untouched. Call it on `receiver`'s thread; when `receiver` is gone
// first the given future ends cancelled.
template <class E, class T, class Handler>
QFuture<T> Catch(const QFuture<T>& future, QObject* receiver, Handler handler) {
    using R = std::invoke_result_t<Handler&, const E&>;
    static_assert(std::is_same_v<typename Detail::FlattenedOf<R>::type, T>,
                  "The handler gives what the future would have given: a T or a QFuture<T>.");
    auto promise = StartedPromise<T>();
    QFuture<T> result = promise->future();
    Detail::WhenFinished(future, receiver,
                         [promise, receiver, handler = std::move(handler)](const QFuture<T>& done) mutable {
                             (void)receiver;  // used only when the handler gives a future
                             const auto fail = [&promise] {
                                 promise->setException(std::current_exception());
                                 promise->finish();
                             };
                             try {
                                 if constexpr (std::is_void_v<T>)
                                     ResultOf(done);
                                 else
                                     promise->addResult(ResultOf(done));
                                 promise->finish();
                             } catch (const OperationCanceledException&) {
                                 fail();
                             } catch (const E& e) {
                                 try {
                                     if constexpr (Detail::IsFuture<R>::value)
                                         Detail::Forward(handler(e), receiver, promise);
                                     else
                                         Settle(*promise, [&] { return handler(e); });
                                 } catch (...) {
                                     fail();
                                 }
                             } catch (...) {
                                 fail();
                             }
                         });
    return result;
}

// The end of a chain: once `future` has finished, however it ended, calls
// `handler(future)` on `receiver`'s thread, where ResultOf() gives its value
// or rethrows its failure. Nothing runs when `receiver` is gone by then. A
// failure `handler` throws goes to Failures::Report. Call it on
// `receiver`'s thread.
template <class T, class Handler>
void Handle(const QFuture<T>& future, QObject* receiver, Handler handler) {
    Detail::WhenFinished(future, receiver, [handler = std::move(handler)](const QFuture<T>& done) mutable {
        Diagnostics::Failures::Guard([&] { handler(done); });
    });
}

// Lets a future run on without anyone waiting for it: a failure is logged
// as an unobserved background failure (a cancellation is not), and nothing
// more happens. Call it on the UI thread.
template <class T>
void Forget(const QFuture<T>& future) {
    Handle(future, QCoreApplication::instance(), [](const QFuture<T>& done) {
        try {
            ResultOf(done);
        } catch (const OperationCanceledException&) {
        } catch (...) {
            Diagnostics::Failures::Unobserved(std::current_exception());
        }
    });
}

}  // namespace Vantrel::Core::Async
