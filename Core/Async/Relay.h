#pragma once
// Steps a worker reports on the way (a line of progress, a piece of an
// answer), carried to a receiver on the receiver's thread.
//
//   Relay<T> relay(receiver, onStep)   made on the receiver's thread; copies
//                                      share one channel
//   relay(step) / relay.Post(step)     from any thread: queued to the
//                                      receiver, handed to onStep in the
//                                      order posted; dropped once the
//                                      receiver is gone
//   RunRelayed(receiver, onStep, work) runs work(relay) on the pool; its
//                                      future finishes on the receiver's
//                                      thread after the last step
//
// Example: the scramble's progress lines in the workspace's status.
//
//     auto run = Async::RunRelayed<QString>(
//         this, [this](const QString& line) { SetStatus(line); },
//         [connection, schema, plan, options, seed, now, stop](const Async::Relay<QString>& status) {
//             return Veilwork::ScrambleRunner::Run(*connection, schema, plan, options, seed, now, status, stop);
//         });

#include "Core/Async/Async.h"
#include "Core/Diagnostics/Failures.h"

#include <QObject>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace Vantrel::Core::Async {

namespace Detail {

// The receiver's end of a relay: a child of the receiver, so that it goes
// with it, and with it every step still queued to it. Posting checks under
// one lock that it is still there.
class RelayChannel;

struct RelayLink {
    std::mutex lock;
    RelayChannel* channel = nullptr;  // guarded by lock; none once the receiver is gone

    // Queues `call` to the channel's thread; false when the channel is gone.
    bool Post(std::function<void()> call);
    // Lets the channel go once the calls queued to it have run, however the
    // event loop orders deferred deletions.
    void Close();
};

class RelayChannel : public QObject {
public:
    RelayChannel(QObject* receiver, std::shared_ptr<RelayLink> link);
    ~RelayChannel() override;

private:
    std::shared_ptr<RelayLink> link_;
};

std::shared_ptr<RelayLink> OpenRelay(QObject* receiver);

}  // namespace Detail

template <class T>
class Relay {
public:
    // Hands every step posted to `onStep` on `receiver`'s thread. A failure
    // `onStep` throws goes to Failures::Report. Make it on `receiver`'s
    // thread.
    Relay(QObject* receiver, std::function<void(T)> onStep)
            : state_(std::make_shared<State>(Detail::OpenRelay(receiver), std::move(onStep))) {}

    // Thread-safe. Queues `step` for the receiver; nothing when it is gone.
    void Post(T step) const {
        state_->link->Post([state = state_, step = std::move(step)]() mutable {
            Diagnostics::Failures::Guard([&] { state->onStep(std::move(step)); });
        });
    }
    void operator()(T step) const { Post(std::move(step)); }

    // Thread-safe. True once the receiver is gone: a worker may stop early.
    bool ReceiverGone() const {
        std::lock_guard guard(state_->link->lock);
        return state_->link->channel == nullptr;
    }

    // Thread-safe. Queues `call` behind every step posted so far; nothing
    // when the receiver is gone.
    void PostCall(std::function<void()> call) const { state_->link->Post(std::move(call)); }

private:
    struct State {
        State(std::shared_ptr<Detail::RelayLink> l, std::function<void(T)> s)
                : link(std::move(l)), onStep(std::move(s)) {}
        ~State() { link->Close(); }
        std::shared_ptr<Detail::RelayLink> link;
        std::function<void(T)> onStep;  // called on the receiver's thread only
    };
    std::shared_ptr<State> state_;
};

// Runs `work(relay)` on the program's pool, where `relay(step)` hands a step
// to `onStep` on `receiver`'s thread. Unlike Run(), the future finishes on
// `receiver`'s thread after the last step has been handed over, so that no
// step arrives after it (never wait for it on that thread). When `receiver`
// goes first, the steps are dropped and the future ends cancelled. A failure
// `onStep` throws ends the future with that failure, and the steps after it
// are dropped; a failure of `work` is the future's. Make it on `receiver`'s
// thread.
template <class T, class Work>
auto RunRelayed(QObject* receiver, std::function<void(T)> onStep, Work work)
    -> QFuture<std::invoke_result_t<Work&, const Relay<T>&>> {
    using R = std::invoke_result_t<Work&, const Relay<T>&>;
    struct Outcome {
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
        std::exception_ptr failure;      // of the work
        std::exception_ptr stepFailure;  // of onStep; read on the receiver's thread only
    };
    auto outcome = std::make_shared<Outcome>();
    auto promise = StartedPromise<R>();
    QFuture<R> future = promise->future();
    Relay<T> relay(receiver, [outcome, onStep = std::move(onStep)](T step) {
        if (outcome->stepFailure)
            return;
        try {
            onStep(std::move(step));
        } catch (...) {
            outcome->stepFailure = std::current_exception();
        }
    });
    Pool().start([promise, outcome, relay, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<R>)
                work(relay);
            else
                outcome->value.emplace(work(relay));
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        // Behind the last step; dropped with the receiver, and the promise
        // with it, which ends the future cancelled.
        relay.PostCall([promise, outcome] {
            if (std::exception_ptr failure = outcome->stepFailure ? outcome->stepFailure : outcome->failure)
                promise->setException(failure);
            else if constexpr (!std::is_void_v<R>)
                promise->addResult(std::move(*outcome->value));
            promise->finish();
        });
    });
    return future;
}

}  // namespace Vantrel::Core::Async
