#pragma once
// Flows that wait several times, written as straight code: a coroutine that
// returns Task<T> awaits QFutures (and other tasks) with co_await, and
// continues on its receiver's thread each time, without a nested event loop.
//
//     // A member of the view model: `this` is the receiver.
//     Async::Task<void> PickDatabaseViewModel::UseAsync(std::stop_token stop) {
//         for (;;) {
//             const std::optional<SqlPasswordAnswer> answer =
//                 co_await windows_->AskPasswordAsync(server_, login_, reason_);
//             if (!answer)
//                 co_return;                              // the window was closed
//             auto sql = sql_;
//             try {
//                 co_await Async::Run([sql, target = Target(*answer), stop] { sql->Test(target, stop); });
//                 co_return Use(*answer);                 // back on the UI thread
//             } catch (const SqlLoginFailedException& e) {
//                 reason_ = e.Message();                  // ask again, saying why
//             }
//         }
//     }
//
// What co_await gives and does:
// - co_await on a QFuture<T> (or a Task<T>) gives its value, rethrows its
//   failure as it was thrown, and raises OperationCanceledException for one
//   that ended without a value. A try/catch around it works as around a call.
// - The coroutine runs at once up to its first wait, then continues on the
//   receiver's thread each time the awaited future finishes.
// - The receiver is the object whose member function the coroutine is (or,
//   for a free function, its first parameter when that is a QObject). When
//   the receiver is destroyed while the coroutine waits, the coroutine is
//   destroyed where it waits: it never continues, its local objects are
//   destroyed, and its task ends cancelled. A coroutine without a receiver
//   (a lambda, a free function) continues on the application's thread.
// - A failure that leaves the coroutine fails its task. The task is a
//   QFuture underneath: give it to the caller (an AsyncCommand's run takes
//   it, and reports its failure), or end it with Async::Handle; do not drop
//   it, or its failure is not seen ([[nodiscard]] warns).
//
// Rules of use:
// - Start coroutines on the receiver's thread (the UI thread).
// - Take parameters by value: a reference parameter may be gone after the
//   first wait. Write flows as member functions, not as lambdas: a lambda's
//   captures live in the lambda object, which is gone after the first wait.
// - Work given to Async::Run still holds copies of what it uses.

#include "Core/Async/Async.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <coroutine>
#include <exception>
#include <type_traits>
#include <utility>

namespace Vantrel::Core::Async {

template <class T>
class Task;

namespace Detail {

// Lives beside the receiver (as its child) while a coroutine runs: when the
// receiver goes while the coroutine waits, the coroutine goes too. The
// watchers of its waits are its children.
class TaskFrame : public QObject {
public:
    TaskFrame(QObject* receiver, std::coroutine_handle<> frame, TaskFrame** owner)
            : QObject(receiver), frame_(frame), owner_(owner) {}
    ~TaskFrame() override {
        if (owner_)
            *owner_ = nullptr;  // the coroutine's promise must not delete this again
        // A coroutine that runs now (it destroyed its own receiver) is left
        // to run on: its next wait raises OperationCanceledException.
        if (frame_ && waiting_)
            std::exchange(frame_, {}).destroy();
    }

    void SetWaiting(bool waiting) { waiting_ = waiting; }
    // The coroutine has ended: nothing to destroy any more.
    void Release() {
        frame_ = {};
        owner_ = nullptr;
    }

private:
    std::coroutine_handle<> frame_;
    TaskFrame** owner_;
    bool waiting_ = false;
};

template <class T>
class TaskPromiseBase {
public:
    TaskPromiseBase() : receiver_(QCoreApplication::instance()) {}
    // A member function of a QObject, or a function whose first parameter
    // is one: that object is the receiver.
    template <class Self, class... Rest>
    requires std::is_base_of_v<QObject, std::remove_cvref_t<Self>>
    explicit TaskPromiseBase(Self& self, Rest&...) : receiver_(const_cast<std::remove_cvref_t<Self>*>(&self)) {}
    template <class Self, class... Rest>
    requires std::is_base_of_v<QObject, std::remove_cv_t<Self>>
    explicit TaskPromiseBase(Self* self, Rest&...) : receiver_(const_cast<std::remove_cv_t<Self>*>(self)) {}
    // Any other first parameter: no receiver.
    template <class First, class... Rest>
    explicit TaskPromiseBase(First&, Rest&...) : TaskPromiseBase() {}

    ~TaskPromiseBase() {
        if (frame_) {
            frame_->Release();
            frame_->deleteLater();
        }
    }
    TaskPromiseBase(const TaskPromiseBase&) = delete;
    TaskPromiseBase& operator=(const TaskPromiseBase&) = delete;

    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() {
        promise_.setException(std::current_exception());
        promise_.finish();
    }

    template <class U>
    auto await_transform(QFuture<U> future);
    template <class U>
    auto await_transform(Task<U> task);

protected:
    QPromise<T> promise_;

private:
    template <class U>
    friend class FutureAwaiter;

    // The frame's watcher parent, made at the first wait; none when the
    // receiver is gone.
    TaskFrame* FrameFor(std::coroutine_handle<> handle) {
        if (!frame_ && receiver_)
            frame_ = new TaskFrame(receiver_, handle, &frame_);
        return frame_;
    }

    QPointer<QObject> receiver_;
    TaskFrame* frame_ = nullptr;
};

// Waits for a future on the receiver's thread.
template <class U>
class FutureAwaiter {
public:
    explicit FutureAwaiter(QFuture<U> future) : future_(std::move(future)) {}

    bool await_ready() const { return future_.isFinished(); }

    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) {
        TaskFrame* frame = handle.promise().FrameFor(handle);
        if (!frame)
            throw OperationCanceledException();  // the receiver is gone: go no further
        auto* watcher = new QFutureWatcher<U>(frame);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, frame, handle] {
            watcher->deleteLater();
            frame->SetWaiting(false);
            std::coroutine_handle<>(handle).resume();
        });
        frame->SetWaiting(true);
        watcher->setFuture(future_);
    }

    U await_resume() { return ResultOf(future_); }

private:
    QFuture<U> future_;
};

}  // namespace Detail

// The task of a coroutine: the future of what it co_returns.
template <class T>
class [[nodiscard]] Task {
public:
    class promise_type : public Detail::TaskPromiseBase<T> {
    public:
        using Detail::TaskPromiseBase<T>::TaskPromiseBase;
        Task get_return_object() {
            this->promise_.start();
            return Task(this->promise_.future());
        }
        template <class V>
        void return_value(V&& value) {
            this->promise_.addResult(std::forward<V>(value));
            this->promise_.finish();
        }
    };

    QFuture<T> Future() const { return future_; }
    operator QFuture<T>() const { return future_; }  // NOLINT: a task is its future

private:
    explicit Task(QFuture<T> future) : future_(std::move(future)) {}
    QFuture<T> future_;
};

template <>
class [[nodiscard]] Task<void> {
public:
    class promise_type : public Detail::TaskPromiseBase<void> {
    public:
        using Detail::TaskPromiseBase<void>::TaskPromiseBase;
        Task get_return_object() {
            promise_.start();
            return Task(promise_.future());
        }
        void return_void() { promise_.finish(); }
    };

    QFuture<void> Future() const { return future_; }
    operator QFuture<void>() const { return future_; }  // NOLINT: a task is its future

private:
    explicit Task(QFuture<void> future) : future_(std::move(future)) {}
    QFuture<void> future_;
};

template <class T>
template <class U>
auto Detail::TaskPromiseBase<T>::await_transform(QFuture<U> future) {
    return FutureAwaiter<U>(std::move(future));
}

template <class T>
template <class U>
auto Detail::TaskPromiseBase<T>::await_transform(Task<U> task) {
    return FutureAwaiter<U>(task.Future());
}

}  // namespace Vantrel::Core::Async
