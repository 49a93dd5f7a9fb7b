// The account's shared token credential over a fake sign-in service: one
// credential for every worker until it is forgotten, failures that keep
// nothing, and a browser sign-in that holds the credential's slot while
// database work waits.

#include "Core/Identity/AccountCredential.h"
#include "tests/support/fixtures/FakeSignInService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace Vantrel::Core::Identity {
namespace {

using namespace std::chrono_literals;
using Testing::FakeSignInService;

// Polls `done` until it holds; false after `timeout`.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) {
    // The deadline is fixed once, and `done` is asked before the clock, so a condition that
    // already holds succeeds even with a zero timeout.
    for (const auto until = std::chrono::steady_clock::now() + timeout; !done();) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The test body's own thread counts as the UI thread, where waiting for the slot is refused. Calls
// that need the slot therefore go through FromWorker, OnWorker or a thread of the test.
class AccountCredentialTest : public ::testing::Test {
protected:
    void TearDown() override { service_->Release(); }

    // Gets the credential on a worker thread, as database work does.
    std::shared_ptr<TokenCredential> FromWorker(bool useAzureCli = false) {
        // The join makes it valid to read `got` here. An exception leaving the thread would end
        // the whole process, so tests that expect a failure use OnWorker and catch it inside the
        // call.
        std::shared_ptr<TokenCredential> got;
        std::thread([&] { got = credential_.Get(useAzureCli, {}); }).join();
        return got;
    }
    template <class Call>
    void OnWorker(Call call) {
        std::thread(call).join();
    }

    std::shared_ptr<FakeSignInService> service_ = std::make_shared<FakeSignInService>();
    // Declared after service_ because it is built from it, and members are initialized in order of
    // declaration.
    AccountCredential credential_{service_};
};

TEST_F(AccountCredentialTest, WorkersShareOneCredentialUntilItIsForgotten) {
    // Holding the service's answer keeps the first request open while the second worker may
    // arrive.
    service_->holdCredential = true;
    std::shared_ptr<TokenCredential> a, b;
    std::thread first([&] { a = credential_.Get(false, {}); });
    std::thread second([&] { b = credential_.Get(false, {}); });
    ASSERT_TRUE(Eventually([&] { return service_->credentialWaiting.load(); }));
    service_->Release();
    first.join();
    second.join();
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(service_->credentialCalls, 1);
    EXPECT_FALSE(service_->lastUseAzureCli);
    EXPECT_EQ(FromWorker(), a);

    // Forget waits for the slot as Get does, so it needs a worker as well.
    OnWorker([&] { credential_.Forget({}); });
    const auto renewed = FromWorker();
    EXPECT_NE(renewed, a);
    EXPECT_EQ(service_->credentialCalls, 2);

    // The Azure CLI's login is another credential, asked for as such.
    EXPECT_NE(FromWorker(true), renewed);
    // Third call: the first credential, the renewed one, and now the CLI's.
    EXPECT_TRUE(service_->lastUseAzureCli);
    EXPECT_EQ(service_->credentialCalls, 3);
}

TEST_F(AccountCredentialTest, FailuresPassOnAndKeepNothing) {
    service_->credentialFailure = [] { throw SignInRequiredException(); };
    OnWorker([&] { EXPECT_THROW(credential_.Get(false, {}), SignInRequiredException); });
    service_->credentialFailure = nullptr;
    EXPECT_TRUE(FromWorker());
    // One failed call and one that succeeded: the failure was not remembered, so the next request
    // asked the service again.
    EXPECT_EQ(service_->credentialCalls, 2);

    service_->signInFailure = [] { throw VantrelException(QStringLiteral("The browser did not answer.")); };
    const auto kept = FromWorker();
    OnWorker([&] { EXPECT_THROW(credential_.SignIn({}), VantrelException); });
    EXPECT_EQ(FromWorker(), kept) << "a failed sign-in keeps the credential";
}

TEST_F(AccountCredentialTest, WaitingForTheSlotIsRefusedOnTheUiThread) {
    EXPECT_THROW(credential_.Get(false, {}), std::logic_error);
    EXPECT_THROW(credential_.Forget({}), std::logic_error);
    // The refusal comes before the service is asked for anything.
    EXPECT_EQ(service_->credentialCalls, 0);
}

TEST_F(AccountCredentialTest, DatabaseWorkWaitsForABrowserSignInAndAStopEndsTheWait) {
    const auto before = FromWorker();
    service_->holdSignIn = true;
    std::thread signIn([&] { credential_.SignIn({}); });
    // The workers start only once the sign-in is inside the service. Otherwise one of them could
    // take the slot first and get its credential without waiting.
    ASSERT_TRUE(Eventually([&] { return service_->signInWaiting.load(); }));

    // A worker that is stopped while it waits leaves with a cancellation.
    std::stop_source stop;
    std::atomic<bool> canceled{false};
    std::thread stopped([&] {
        try {
            credential_.Get(false, stop.get_token());
        } catch (const OperationCanceledException&) {
            canceled = true;
        }
    });
    // Another one gets its credential only once the sign-in is over.
    std::atomic<bool> got{false};
    std::atomic<bool> gotWhileSigningIn{false};
    std::shared_ptr<TokenCredential> after;
    std::thread waiting([&] {
        after = credential_.Get(false, {});
        // Sampled right after Get returns: if the service were still holding the sign-in at that
        // point, the wait would have been cut short.
        gotWhileSigningIn = service_->signInWaiting.load();
        got = true;
    });
    // The false result is the expected one, so this takes the full 100 ms.
    EXPECT_FALSE(Eventually([&] { return got.load(); }, 100ms));
    // The sign-in is still held here, so only the stop can end the first worker's wait. Releasing
    // earlier would let it get a credential instead.
    stop.request_stop();
    stopped.join();
    EXPECT_TRUE(canceled);
    service_->Release();
    signIn.join();
    waiting.join();
    EXPECT_FALSE(gotWhileSigningIn);
    ASSERT_TRUE(after);
    EXPECT_NE(after, before) << "the sign-in dropped the credential made before it";
    EXPECT_EQ(service_->signInCalls, 1);
}

TEST_F(AccountCredentialTest, SignOutDropsTheCredentialAndForgetsTheSignIn) {
    service_->remembered = SignInAccount{QStringLiteral("jane@contoso.example"), QStringLiteral("t")};
    const auto before = FromWorker();
    // After SignOut no account is remembered, and the next worker gets a different credential from
    // the one made before.
    OnWorker([&] { credential_.SignOut(); });
    EXPECT_EQ(service_->signOutCalls, 1);
    EXPECT_FALSE(credential_.GetAccount({}));
    EXPECT_NE(FromWorker(), before);
}

}  // namespace
}  // namespace Vantrel::Core::Identity
