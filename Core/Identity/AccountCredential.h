#pragma once
// The signed-in account's token credential, shared by all database work:
// made once by the sign-in service and handed to every caller until it is
// forgotten (the account's refresh after a change of the settings, a browser
// sign-in, a sign-out).
//
// One slot guards the cached credential: whoever reads or changes it holds
// the slot, and an interactive browser sign-in holds it for its whole length,
// so database work that asks for a credential meanwhile waits until the
// sign-in ends or is cancelled. Every member that takes the slot blocks: call
// them from worker threads, never from the UI thread (they raise
// std::logic_error there). A stop ends a wait for the slot with
// OperationCanceledException.

#include "Core/Identity/ISignInService.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace Vantrel::Core::Identity {

class AccountCredential {
public:
    explicit AccountCredential(std::shared_ptr<ISignInService> service);
    AccountCredential(const AccountCredential&) = delete;
    AccountCredential& operator=(const AccountCredential&) = delete;

    // The credential for database work: the cached one, else a new one from
    // the sign-in service (the Azure CLI's login when `useAzureCli`), which
    // is kept. Concurrent callers share it and the service is asked once; a
    // credential made for the other choice of login is not handed out.
    // Failures of the service (SignInRequiredException when nobody is
    // signed in) pass on and nothing is kept.
    std::shared_ptr<TokenCredential> Get(bool useAzureCli, std::stop_token stop);

    // Drops the cached credential: the next Get makes a new one.
    void Forget(std::stop_token stop);

    // The interactive browser sign-in, holding the slot throughout; on
    // success the cached credential is dropped and the account returned.
    SignInAccount SignIn(std::stop_token stop);

    // Drops the cached credential and forgets the remembered sign-in; waits
    // for the slot without a stop.
    void SignOut();

    // The remembered account, or nothing (the slot is not taken).
    std::optional<SignInAccount> GetAccount(std::stop_token stop);

private:
    // Holds the slot from construction until it goes.
    class Held {
    public:
        Held(AccountCredential& owner, std::stop_token stop);
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        AccountCredential& owner_;
    };

    std::shared_ptr<ISignInService> service_;
    std::mutex lock_;
    std::condition_variable_any freed_;
    bool held_ = false;  // guarded by lock_
    // Read and written only by the holder of the slot.
    std::shared_ptr<TokenCredential> cached_;
    bool cachedForAzureCli_ = false;
};

}  // namespace Vantrel::Core::Identity
