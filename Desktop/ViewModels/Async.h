#pragma once
// Continuations on the UI thread without nested event loops: work runs on a
// thread pool and hands back a QFuture; Then() runs the next step on a
// context object's thread once the future has finished, and skips it when
// the object is gone. A failure thrown by a step is handed to the crash
// handler's on-screen path (Failures::Report), never to the event loop.
//
// Futures made here carry the work's own exception (not wrapped), and
// ResultOf() rethrows it.

#include "Desktop/Diagnostics/Failures.h"
#include "Platform/Types/VantrelException.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace Vantrel::Desktop::ViewModels::Async {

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

// The value of a finished future; rethrows its failure, and raises
// OperationCanceledException for a future cancelled without one.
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

// Settles `promise` from what `step` gives back or throws.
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

// Runs `work` on `pool` (the global pool when none) and gives its result
// or failure as a future.
template <class Work>
auto RunOnWorker(Work work, QThreadPool* pool = nullptr) -> QFuture<std::invoke_result_t<Work&>> {
    using T = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    (pool ? pool : QThreadPool::globalInstance())->start([promise, work = std::move(work)]() mutable {
        Settle(*promise, work);
    });
    return future;
}

// Calls done(future) on `context`'s thread once `future` has finished,
// unless `context` has been destroyed by then. Call it on `context`'s
// thread. A failure thrown by `done` goes to Failures::Report.
template <class T, class Done>
void Then(const QFuture<T>& future, QObject* context, Done done) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        Diagnostics::Failures::Guard([&] { done(watcher->future()); });
    });
    watcher->setFuture(future);
}

// Lets a future run on without anyone waiting for it: a failure is logged
// as an unobserved background failure (a cancellation is not), and nothing
// more happens. Call it on the UI thread.
template <class T>
void Forget(const QFuture<T>& future) {
    Then(future, QCoreApplication::instance(), [](const QFuture<T>& done) {
        try {
            ResultOf(done);
        } catch (const OperationCanceledException&) {
        } catch (...) {
            Diagnostics::Failures::Unobserved(std::current_exception());
        }
    });
}

// A step of a chain that settles `promise` at its end: once `future` has
// finished, `next` runs on `context`'s thread; when `future` failed, the
// promise fails with that failure instead and the chain stops.
template <class R, class Next>
void ThenIfDone(const QFuture<void>& future, QObject* context, std::shared_ptr<QPromise<R>> promise, Next next) {
    Then(future, context, [promise = std::move(promise), next = std::move(next)](const QFuture<void>& done) mutable {
        try {
            ResultOf(done);
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        next();
    });
}

}  // namespace Vantrel::Desktop::ViewModels::Async
