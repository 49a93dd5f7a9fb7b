#include "Desktop/ViewModels/CredentialSlot.h"

#include "Platform/Types/VantrelException.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <optional>

namespace Vantrel::Desktop::ViewModels {

CredentialSlot::Lease& CredentialSlot::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        Release();
        slot_ = std::move(other.slot_);
    }
    return *this;
}

void CredentialSlot::Lease::Release() {
    if (auto slot = std::move(slot_))
        slot->Release();
}

std::shared_ptr<CredentialSlot> CredentialSlot::Make() { return std::shared_ptr<CredentialSlot>(new CredentialSlot()); }

void CredentialSlot::Release() {
    std::lock_guard guard(lock_);
    if (waiters_.empty()) {
        held_ = false;
        return;
    }
    // The slot passes straight to the first waiter.
    Waiter next = std::move(waiters_.front());
    waiters_.pop_front();
    next.grant();
}

bool CredentialSlot::Leave(std::uint64_t id) {
    std::lock_guard guard(lock_);
    const auto found = std::find_if(waiters_.begin(), waiters_.end(), [id](const Waiter& w) { return w.id == id; });
    if (found == waiters_.end())
        return false;
    waiters_.erase(found);
    return true;
}

CredentialSlot::Lease CredentialSlot::Acquire(std::stop_token stop) {
    std::unique_lock guard(lock_);
    if (stop.stop_requested())
        throw OperationCanceledException();
    if (!held_ && waiters_.empty()) {
        held_ = true;
        return Lease(shared_from_this());
    }
    bool served = false;
    const std::uint64_t id = nextId_++;
    waiters_.push_back({id, [this, &served] {
                            served = true;
                            served_.notify_all();
                        }});
    served_.wait(guard, stop, [&served] { return served; });
    if (served)
        return Lease(shared_from_this());
    // Stopped while still queued: leave the queue.
    const auto found = std::find_if(waiters_.begin(), waiters_.end(), [id](const Waiter& w) { return w.id == id; });
    if (found != waiters_.end())
        waiters_.erase(found);
    throw OperationCanceledException();
}

void CredentialSlot::AcquireAsync(QObject* context, std::stop_token stop, std::function<void(Lease)> granted,
                                  std::function<void()> canceled) {
    // What the UI side waits with; shared by the grant, the stop callback
    // and the calls posted to the context.
    struct Wait {
        QPointer<QObject> context;
        std::function<void(Lease)> granted;
        std::function<void()> canceled;
        std::optional<std::stop_callback<std::function<void()>>> onStop;
    };
    auto wait = std::make_shared<Wait>();
    wait->context = context;
    wait->granted = std::move(granted);
    wait->canceled = std::move(canceled);

    auto self = shared_from_this();
    // Posts the grant to the context; when the context is gone the posted
    // call is dropped and the lease in it frees the slot again.
    auto grant = [self, wait] {
        auto lease = std::make_shared<Lease>(Lease(self));
        QObject* target = wait->context;
        if (!target) {
            // Released once the lock is no longer held.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [lease] { lease->Release(); }, Qt::QueuedConnection);
            return;
        }
        QMetaObject::invokeMethod(
            target,
            [wait, lease] {
                wait->onStop.reset();
                wait->granted(std::move(*lease));
            },
            Qt::QueuedConnection);
    };

    std::uint64_t id = 0;
    {
        std::lock_guard guard(lock_);
        if (!stop.stop_requested() && !held_ && waiters_.empty()) {
            held_ = true;
            grant();
            return;
        }
        if (!stop.stop_requested()) {
            id = nextId_++;
            waiters_.push_back({id, grant});
        }
    }
    // Posts the cancellation to the context.
    const auto cancel = [](const std::shared_ptr<Wait>& wait) {
        if (QObject* target = wait->context)
            QMetaObject::invokeMethod(
                target,
                [wait] {
                    wait->onStop.reset();
                    wait->canceled();
                },
                Qt::QueuedConnection);
    };
    if (id == 0) {
        cancel(wait);
        return;
    }
    // The stop callback lives inside the wait, so it holds the wait weakly;
    // the queued grant holds it until the slot is granted or left.
    std::weak_ptr<CredentialSlot> weakSlot = self;
    std::weak_ptr<Wait> weakWait = wait;
    wait->onStop.emplace(std::move(stop), std::function<void()>([weakSlot, weakWait, id, cancel] {
                             auto slot = weakSlot.lock();
                             auto waiting = weakWait.lock();
                             if (slot && waiting && slot->Leave(id))
                                 cancel(waiting);
                         }));
}

}  // namespace Vantrel::Desktop::ViewModels
