// The account view model over the account's credential and a fake sign-in
// service.

#include "DesktopTestSupport.h"

#include "Core/Async/Async.h"
#include "Core/Identity/AccountCredential.h"
#include "Desktop/Settings/SettingsStore.h"
#include "Desktop/ViewModels/AccountViewModel.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace Vantrel::Desktop::Tests {
namespace {

using Core::Identity::SignInAccount;
using ViewModels::AccountViewModel;

class AccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        store_ =
            std::make_unique<Settings::SettingsStore>(QDir(folder_.path()).filePath(QStringLiteral("desktop.json")));
        service_ = std::make_shared<FakeSignInService>();
        credential_ = std::make_shared<Core::Identity::AccountCredential>(service_);
        account_ = std::make_unique<AccountViewModel>(credential_, *store_);
    }
    void TearDown() override {
        service_->Release();
        account_.reset();
        Core::Async::WaitForIdle(std::chrono::seconds(30));
    }
    // An empty tenant: none set.
    void UseSettings(bool azureCli, const QString& tenant = QString()) {
        Settings::DesktopSettings settings;
        settings.UseAzureCli = azureCli;
        if (!tenant.isEmpty())
            settings.TenantId = tenant;
        store_->SetCurrent(settings);
    }
    void Refresh() {
        QFuture<void> refresh = account_->RefreshAsync();
        ASSERT_TRUE(WaitFor(refresh));
        refresh.waitForFinished();  // rethrows a failure
    }
    void SignIn() {
        const QFuture<void> run = account_->SignInCommand()->ExecuteAsync();
        ASSERT_TRUE(WaitFor(run));
        ASSERT_TRUE(WaitUntil([&] { return !account_->SignInCommand()->Running(); }));
    }
    // Gets the account's credential on a worker thread, as database work does.
    std::shared_ptr<Core::Identity::TokenCredential> CredentialFromWorker() {
        std::shared_ptr<Core::Identity::TokenCredential> got;
        std::thread([&] { got = credential_->Get(false, {}); }).join();
        return got;
    }

    QTemporaryDir folder_;
    std::unique_ptr<Settings::SettingsStore> store_;
    std::shared_ptr<FakeSignInService> service_;
    std::shared_ptr<Core::Identity::AccountCredential> credential_;
    std::unique_ptr<AccountViewModel> account_;
};

TEST_F(AccountTest, FreshStartWithoutARememberedSignInIsSignedOut) {
    EXPECT_EQ(account_->AccountText(), QStringLiteral("Not signed in"));
    Refresh();
    EXPECT_FALSE(account_->IsSignedIn());
    EXPECT_EQ(account_->AccountText(), QStringLiteral("Not signed in"));
    EXPECT_TRUE(account_->UserName().isNull());
    EXPECT_TRUE(account_->Initials().isNull());
    EXPECT_FALSE(account_->HasTenantText());
    EXPECT_TRUE(account_->SignInCommand()->CanExecute());
}

TEST_F(AccountTest, RememberedSignInShowsTheUserTheirInitialsAndTenant) {
    service_->remembered = SignInAccount{QStringLiteral("jane.doe@contoso.example"), QStringLiteral("home-tenant")};
    Refresh();
    EXPECT_TRUE(account_->IsSignedIn());
    EXPECT_EQ(account_->AccountText(), QStringLiteral("Signed in as jane.doe@contoso.example"));
    EXPECT_EQ(account_->UserName(), QStringLiteral("jane.doe@contoso.example"));
    EXPECT_EQ(account_->Initials(), QStringLiteral("JD"));
    EXPECT_EQ(account_->TenantText(), QStringLiteral("Tenant home-tenant"));

    UseSettings(false, QStringLiteral("settings-tenant"));
    Refresh();
    EXPECT_EQ(account_->TenantText(), QStringLiteral("Tenant settings-tenant"));
}

TEST_F(AccountTest, AzureCliLoginIsSignedInWithoutAUserAndOnlyExplainsSignInAndOut) {
    UseSettings(true);
    QSignalSpy usesCli(account_.get(), &AccountViewModel::UsesAzureCliChanged);
    Refresh();
    EXPECT_EQ(usesCli.count(), 1);
    EXPECT_TRUE(account_->IsSignedIn());
    EXPECT_EQ(account_->AccountText(), QStringLiteral("Signed in through az login"));
    EXPECT_TRUE(account_->UserName().isNull());
    EXPECT_FALSE(account_->HasTenantText());

    SignIn();
    EXPECT_EQ(account_->Error(),
              QStringLiteral("Vantrel is set to use az login. Run az login in a terminal to change who is signed in."));
    EXPECT_EQ(service_->signInCalls, 0);

    const QFuture<void> out = account_->SignOutAsync();
    ASSERT_TRUE(WaitFor(out));
    EXPECT_EQ(account_->Error(),
              QStringLiteral("Vantrel is set to use az login. Run az logout in a terminal to sign out."));
    EXPECT_EQ(service_->signOutCalls, 0);
    EXPECT_TRUE(account_->IsSignedIn());

    UseSettings(true, QStringLiteral("t-1"));
    Refresh();
    EXPECT_EQ(account_->TenantText(), QStringLiteral("Tenant t-1"));
}

TEST_F(AccountTest, BrowserSignInSignsInAndFailuresEndInTheErrorLine) {
    Refresh();
    account_->SetError(QStringLiteral("An old error."));
    SignIn();
    EXPECT_TRUE(account_->IsSignedIn());
    EXPECT_EQ(account_->AccountText(), QStringLiteral("Signed in as jane.doe@contoso.example"));
    EXPECT_TRUE(account_->Error().isNull());
    EXPECT_FALSE(account_->IsBusy());

    service_->signInFailure = [] { throw VantrelException(QStringLiteral("The browser did not answer.")); };
    SignIn();
    EXPECT_EQ(account_->Error(), QStringLiteral("Sign in failed: The browser did not answer."));
    EXPECT_FALSE(account_->IsBusy());
}

TEST_F(AccountTest, CancellingARunningSignInLeavesNoMessageAndTheStateAsItWas) {
    Refresh();
    service_->holdSignIn = true;
    QFuture<void> run = account_->SignInCommand()->ExecuteAsync();
    ASSERT_TRUE(WaitUntil([&] { return service_->signInWaiting.load(); }));
    EXPECT_TRUE(account_->IsBusy());
    EXPECT_FALSE(account_->SignInCommand()->CanExecute());
    EXPECT_TRUE(account_->SignInCancelCommand()->CanExecute());
    account_->SignInCancelCommand()->execute();
    ASSERT_TRUE(WaitFor(run));
    ASSERT_TRUE(WaitUntil([&] { return !account_->SignInCommand()->Running(); }));
    EXPECT_FALSE(account_->IsBusy());
    EXPECT_TRUE(account_->Error().isNull());
    EXPECT_FALSE(account_->IsSignedIn());
    EXPECT_EQ(account_->AccountText(), QStringLiteral("Not signed in"));
}

TEST_F(AccountTest, SignInWaitsForTheCredentialWithoutBlockingAndCanBeCancelledWhileWaiting) {
    service_->remembered = SignInAccount{QStringLiteral("old@contoso.example"), QStringLiteral("t")};
    Refresh();
    // Database work is fetching a credential and holds the slot.
    service_->holdCredential = true;
    std::thread worker([&] {
        try {
            credential_->Get(false, {});
        } catch (...) {}
    });
    ASSERT_TRUE(WaitUntil([&] { return service_->credentialWaiting.load(); }));

    QFuture<void> run = account_->SignInCommand()->ExecuteAsync();
    // The UI thread goes on: events are processed while the sign-in waits.
    bool ticked = false;
    QTimer::singleShot(10, [&] { ticked = true; });
    ASSERT_TRUE(WaitUntil([&] { return ticked; }));
    EXPECT_TRUE(account_->IsBusy());
    EXPECT_EQ(service_->signInCalls, 0);

    account_->SignInCancelCommand()->execute();
    ASSERT_TRUE(WaitFor(run));
    ASSERT_TRUE(WaitUntil([&] { return !account_->SignInCommand()->Running(); }));
    EXPECT_FALSE(account_->IsBusy());
    EXPECT_TRUE(account_->Error().isNull());
    EXPECT_EQ(service_->signInCalls, 0);

    service_->Release();
    worker.join();

    // Once the slot is free, a sign-in runs.
    SignIn();
    EXPECT_EQ(service_->signInCalls, 1);
}

TEST_F(AccountTest, AViewModelThatGoesWhileItsSignInRunsFreesTheCredential) {
    Refresh();
    service_->holdSignIn = true;
    account_->SignInCommand()->ExecuteAsync();
    ASSERT_TRUE(WaitUntil([&] { return service_->signInWaiting.load(); }));
    account_.reset();  // stops the sign-in
    EXPECT_TRUE(CredentialFromWorker());
    EXPECT_EQ(service_->credentialCalls, 1);
}

TEST_F(AccountTest, DatabaseWorkWaitsForARunningSignIn) {
    Refresh();
    service_->holdSignIn = true;
    QFuture<void> run = account_->SignInCommand()->ExecuteAsync();
    ASSERT_TRUE(WaitUntil([&] { return service_->signInWaiting.load(); }));
    std::atomic<bool> got{false};
    std::thread worker([&] {
        credential_->Get(false, {});
        got = true;
    });
    QTest::qWait(100);
    EXPECT_FALSE(got);
    EXPECT_EQ(service_->credentialCalls, 0);
    service_->Release();
    ASSERT_TRUE(WaitFor(run));
    ASSERT_TRUE(WaitUntil([&] { return got.load(); }));
    worker.join();
    EXPECT_EQ(service_->credentialCalls, 1);
}

TEST_F(AccountTest, RefreshAndSignInDropTheCachedCredential) {
    const auto first = CredentialFromWorker();
    EXPECT_EQ(CredentialFromWorker(), first);
    Refresh();
    const auto refreshed = CredentialFromWorker();
    EXPECT_NE(refreshed, first);
    SignIn();
    EXPECT_NE(CredentialFromWorker(), refreshed);
    EXPECT_EQ(service_->credentialCalls, 3);
}

TEST_F(AccountTest, SignOutForgetsTheSignInAndKeepsAnEarlierError) {
    service_->remembered = SignInAccount{QStringLiteral("jane@contoso.example"), QStringLiteral("t")};
    Refresh();
    const auto before = CredentialFromWorker();
    account_->SetError(QStringLiteral("Kept."));
    const QFuture<void> out = account_->SignOutCommand()->ExecuteAsync();
    ASSERT_TRUE(WaitFor(out));
    EXPECT_FALSE(account_->IsSignedIn());
    EXPECT_EQ(account_->AccountText(), QStringLiteral("Not signed in"));
    EXPECT_EQ(account_->Error(), QStringLiteral("Kept."));
    EXPECT_EQ(service_->signOutCalls, 1);
    EXPECT_NE(CredentialFromWorker(), before);
}

TEST(AccountInitials, FromUserNames) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("jane.doe@contoso.example"), QStringLiteral("JD")},
        {QStringLiteral("jane"), QStringLiteral("J")},
        {QStringLiteral("Mary Ann Smith"), QStringLiteral("MA")},
        {QStringLiteral("_x-y"), QStringLiteral("XY")},
        {QStringLiteral("..__--"), QString()},
        {QStringLiteral("!a .#b"), QString()},
        {QStringLiteral("@jane.doe"), QStringLiteral("D")},
        {QStringLiteral("3d.printer@x"), QStringLiteral("3P")},
        {QStringLiteral("   "), QString()},
        {QString(), QString()},
        {QStringLiteral("\u00e9mile.zola"), QStringLiteral("\u00c9Z")},
    };
    for (const auto& [name, initials] : cases) {
        const QString got = AccountViewModel::InitialsOf(name);
        EXPECT_EQ(got, initials) << name.toStdString();
        EXPECT_EQ(got.isNull(), initials.isNull()) << name.toStdString();
    }
}

}  // namespace
}  // namespace Vantrel::Desktop::Tests
