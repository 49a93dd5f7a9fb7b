#include "Core/Identity/AccountCredential.h"

#include "Core/OperationCanceledException.h"

#include <QCoreApplication>
#include <QThread>

#include <stdexcept>

namespace Vantrel::Core::Identity {

AccountCredential::Held::Held(AccountCredential& owner, std::stop_token stop) : owner_(owner) {
    // Waiting here on the UI thread would freeze the windows for as long as
    // a browser sign-in runs.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        throw std::logic_error("AccountCredential waits for its slot; call it from a worker thread.");
    std::unique_lock guard(owner_.lock_);
    if (!owner_.freed_.wait(guard, stop, [this] { return !owner_.held_; }))
        throw OperationCanceledException();
    owner_.held_ = true;
}

AccountCredential::Held::~Held() {
    {
        std::lock_guard guard(owner_.lock_);
        owner_.held_ = false;
    }
    owner_.freed_.notify_one();
}

AccountCredential::AccountCredential(std::shared_ptr<ISignInService> service) : service_(std::move(service)) {}

std::shared_ptr<TokenCredential> AccountCredential::Get(bool useAzureCli, std::stop_token stop) {
    const Held held(*this, stop);
    if (!cached_ || cachedForAzureCli_ != useAzureCli) {
        cached_.reset();
        cached_ = service_->GetCredential(useAzureCli, stop);
        cachedForAzureCli_ = useAzureCli;
    }
    return cached_;
}

void AccountCredential::Forget(std::stop_token stop) {
    const Held held(*this, stop);
    cached_.reset();
}

SignInAccount AccountCredential::SignIn(std::stop_token stop) {
    const Held held(*this, stop);
    SignInAccount account = service_->SignIn(stop);
    cached_.reset();
    return account;
}

void AccountCredential::SignOut() {
    const Held held(*this, {});
    cached_.reset();
    service_->SignOut();
}

std::optional<SignInAccount> AccountCredential::GetAccount(std::stop_token stop) { return service_->GetAccount(stop); }

}  // namespace Vantrel::Core::Identity
