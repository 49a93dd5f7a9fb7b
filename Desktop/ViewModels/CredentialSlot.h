#pragma once
// A one-slot lock that both sides of the application can wait for: worker
// threads block on it with a stop token, the UI thread waits for it without
// blocking and is called back on its own thread. Waiters are served in the
// order they came; a waiter whose stop token fires leaves the queue.

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace Vantrel::Desktop::ViewModels {

class CredentialSlot : public std::enable_shared_from_this<CredentialSlot> {
public:
    // Holds the slot until it is released or destroyed.
    class Lease {
    public:
        Lease() = default;
        ~Lease() { Release(); }
        Lease(Lease&& other) noexcept : slot_(std::move(other.slot_)) {}
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        bool Holds() const { return slot_ != nullptr; }
        void Release();

    private:
        friend class CredentialSlot;
        explicit Lease(std::shared_ptr<CredentialSlot> slot) : slot_(std::move(slot)) {}
        std::shared_ptr<CredentialSlot> slot_;
    };

    static std::shared_ptr<CredentialSlot> Make();

    // Blocks until the slot is free. Raises OperationCanceledException when
    // `stop` fires first. Never call it on the UI thread.
    Lease Acquire(std::stop_token stop);

    // Calls `granted` on `context`'s thread once the slot is this caller's,
    // or `canceled` there when `stop` fires first; neither runs when
    // `context` is gone by then (a granted slot is released again).
    void AcquireAsync(QObject* context, std::stop_token stop, std::function<void(Lease)> granted,
                      std::function<void()> canceled);

private:
    struct Waiter {
        std::uint64_t id;
        std::function<void()> grant;  // called with the lock held
    };

    CredentialSlot() = default;
    void Release();
    bool Leave(std::uint64_t id);  // false when the waiter was served already

    std::mutex lock_;
    std::condition_variable_any served_;
    bool held_ = false;           // guarded by lock_
    std::deque<Waiter> waiters_;  // guarded by lock_
    std::uint64_t nextId_ = 1;    // guarded by lock_
};

}  // namespace Vantrel::Desktop::ViewModels
