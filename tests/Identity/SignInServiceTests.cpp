// The sign-in service: the remembered sign-in in "account.json", the
// credentials it hands out, signing out, and the secure store's failures.

#include "Core/Diagnostics/DiagnosticCredential.h"
#include "Core/Identity/SecureStoreUnavailableException.h"
#include "Core/Identity/SignInService.h"
#include "Platform/Identity/AuthenticationRecord.h"
#include "Platform/Identity/IdentityExceptions.h"

#include "tests/Core/LogTestSupport.h"
#include "tests/Identity/FakeEntra.h"
#include "tests/Identity/IdentityTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>

namespace Vantrel::Identity::Tests {
namespace {

using Core::Identity::SecureStoreUnavailableException;
using Core::Identity::SignInAccount;
using Core::Identity::SignInRequiredException;
using Core::Identity::SignInService;
using Core::Identity::SignInSettings;
using Core::Tests::S;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;


// Runs the sign-in service against a fake sign-in endpoint and checks what it writes to disk,
// which credentials it returns, what it logs and how failures come out. The fixture holds a
// temporary folder, the fake endpoint and a cache name, and Service() joins them, so services
// built within one test share a record and tokens. Failures that need process-wide changes, such
// as a file size limit, a dead bus or a locked keyring, run in child processes. A child gets its
// paths through the environment and prints its outcome, which the parent test compares.
SignInSettings SettingsFor(FakeEntra& entra, const QString& cacheName) {
    SignInSettings settings;
    // Host and browser must be replaced together and from the same fake: the default host is the
    // public cloud. ClientId and AzureCliTimeout keep their defaults.
    settings.AuthorityHost = entra.AuthorityHost();
    settings.OpenUrl = entra.Browser();
    settings.TokenCacheName = cacheName;
    return settings;
}

QStringList TemporaryFiles(const QString& folder) {
    // QDir leaves hidden files out unless asked, so a leftover whose name starts with a dot would
    // go unnoticed without QDir::Hidden.
    return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
}

// GoogleTest builds a new fixture object for each test, so neither the folder nor the fake's
// counters carry over from one test to the next.
class SignInServiceTest : public Core::Tests::LogTurnedOn {
protected:
    void SetUp() override {
        LogTurnedOn::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // folder that could not be made.
        ASSERT_TRUE(data_.isValid());
    }
    void TearDown() override {
        entra_.BrowserVisits();
        // This runs after the test body, so a problem the fake noted fails a test whose own
        // expectations all passed.
        EXPECT_TRUE(entra_.Problems().isEmpty()) << entra_.Problems().join(u'\n').toStdString();
        LogTurnedOn::TearDown();
    }
    // This just names the path. Nothing is created there, so a test starts without a record unless
    // it writes one itself.
    QString RecordPath() const { return data_.filePath(QStringLiteral("account.json")); }
    // Each call builds a new service over the same record path and cache name. The flag decides
    // whether GetCredential may open the browser when no record exists; an explicit SignIn opens
    // it either way.
    SignInService Service(bool allowPrompt) {
        return SignInService(RecordPath(), allowPrompt, SettingsFor(entra_, cache_.Name()));
    }
    void RequireKeyring() {
        if (!InTestSession())
            GTEST_SKIP() << "Run through scripts/test-session (private D-Bus and keyring).";
    }

    // QTemporaryDir deletes the folder when the fixture is destroyed, after TearDown has run.
    // Being declared first, it is also destroyed last of the three members.
    QTemporaryDir data_;
    FakeEntra entra_;
    // One name serves the whole test, so a child process that is given it reaches the same stored
    // tokens. Stored() lets a test look at the raw cache content.
    UniqueCacheName cache_;
};

TEST_F(SignInServiceTest, TheDefaultsAreThePublicCloudsAndTheCacheIsNamedVantrel) {
    const SignInSettings defaults;
    EXPECT_EQ(defaults.AuthorityHost, QStringLiteral("https://login.microsoftonline.com"));
    EXPECT_EQ(defaults.ClientId, QStringLiteral("04b07795-8ddb-461a-bbee-02f9e1bf7b46"));
    EXPECT_EQ(defaults.TokenCacheName, QStringLiteral("vantrel"));
    EXPECT_EQ(defaults.AzureCliTimeout, std::chrono::seconds(60));
    // The two-argument constructor takes the default settings. Asking for the scope starts no
    // sign-in, so the public host is not contacted here.
    EXPECT_EQ(SignInService(RecordPath(), false).SignInScope(), Arm);
    EXPECT_EQ(SignInRequiredException().Message(), QStringLiteral("Sign in to Vantrel first."));
}

// Missing and damaged records both give an empty result, not an exception. The damaged ones are
// cut-off JSON, an array in place of an object, a username of the wrong type, and a file one byte
// over MaxRecordBytes.
TEST_F(SignInServiceTest, NoRecordOrADamagedOneGivesNoAccount) {
    SignInService service = Service(false);
    EXPECT_FALSE(service.GetAccount({}));
    for (const QByteArray& damaged : {QByteArray("{"), QByteArray("[1]"), QByteArray(R"({"username":7})"),
                                      QByteArray(SignInService::MaxRecordBytes + 1, ' ')}) {
        // The file is replaced under a service that already exists, so GetAccount has to read it
        // anew on each call instead of keeping its first answer.
        Core::Tests::WriteText(RecordPath(), damaged);
        EXPECT_FALSE(service.GetAccount({})) << damaged.left(20).constData();
    }
    Core::Tests::WriteText(RecordPath(), R"({"username":"u@x","tenantId":"t","version":"1.0"})");
    // The same service accepts a good record after four bad ones, so an earlier failure does not
    // stick. These three fields are enough for GetAccount.
    EXPECT_EQ(service.GetAccount({}), (SignInAccount{QStringLiteral("u@x"), QStringLiteral("t")}));
}

TEST_F(SignInServiceTest, AnUnreadableRecordIsAFailureNotAnAbsence) {
    ASSERT_TRUE(QDir().mkpath(RecordPath()));  // a folder where the file should be
    SignInService service = Service(false);
    // The path exists but cannot be read as a file, so the call throws where a missing record
    // would give an empty result. EXPECT_THROW also accepts types derived from VantrelException.
    EXPECT_THROW(service.GetAccount({}), VantrelException);
    EXPECT_THROW(service.GetCredential(false, {}), VantrelException);
}

// Passing true to GetCredential picks the az login credential, which needs no record, while false
// needs one or permission to prompt. Neither path may open the browser or write a record here.
TEST_F(SignInServiceTest, WithPromptingOffAndNoRecordSignInIsRequiredButAzLoginIsNot) {
    SignInService service = Service(false);
    EXPECT_THROW(service.GetCredential(false, {}), SignInRequiredException);
    const auto cli = service.GetCredential(true, {});
    ASSERT_TRUE(cli);
    // Casting to a reference throws std::bad_cast if the credential is of another type, which
    // GoogleTest reports as a failure. The ASSERT above keeps a null pointer from being
    // dereferenced.
    EXPECT_EQ(dynamic_cast<Core::Diagnostics::DiagnosticCredential&>(*cli).Name(), QStringLiteral("az login"));
    EXPECT_FALSE(QFileInfo::exists(RecordPath()));
    EXPECT_EQ(entra_.BrowserOpened(), 0);
    const QStringList lines = Lines();
    // This is an ASSERT because lines[0] is read next. The one line comes from the refused
    // request, so handing out the az login credential logs nothing.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_THAT(S(lines[0]), MatchesRegex(".*Z \\[SignIn\\] No remembered browser sign-in, so sign in is needed\\."));
}

TEST_F(SignInServiceTest, SignInRemembersTheAccountAndItsCredentialGetsTokensSilently) {
    RequireKeyring();
    SignInService service = Service(false);
    // SignIn opens the browser although the service was built with prompting off; that flag
    // governs GetCredential.
    const SignInAccount account = service.SignIn({});
    const FakeUser user;
    EXPECT_EQ(account, (SignInAccount{user.Username, user.HomeTenant}));
    EXPECT_TRUE(QFileInfo::exists(RecordPath()));
    EXPECT_TRUE(TemporaryFiles(data_.path()).isEmpty());
    EXPECT_EQ(service.GetAccount({}), account);
    // The mask keeps just the read bits of group and others, so zero means that neither may read
    // the record. The owner's bits play no part.
    EXPECT_EQ(QFileInfo(RecordPath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    const Platform::Identity::AuthenticationRecord record =
        Platform::Identity::AuthenticationRecordJson::Deserialize(Core::Tests::ReadText(RecordPath()).toUtf8());
    // The home account id is the object id, a dot and the home tenant, which keeps accounts of one
    // tenant apart.
    EXPECT_EQ(record.HomeAccountId, user.ObjectId + u'.' + user.HomeTenant);

    const auto credential = service.GetCredential(false, {});
    EXPECT_EQ(dynamic_cast<Core::Diagnostics::DiagnosticCredential&>(*credential).Name(),
              QStringLiteral("the browser sign-in"));
    // The token is asked for in a guest tenant, not the home one, so the single sign-in has to
    // serve another tenant as well.
    const Platform::Identity::AccessToken token = credential->GetToken({{Arm}, user.GuestTenants.front()}, {});
    EXPECT_EQ(token.Token, entra_.IssuedAccessTokens().last());
    // Still one visit after GetToken: the browser opened for SignIn, and the token came without a
    // second prompt.
    EXPECT_EQ(entra_.BrowserOpened(), 1);

    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 3);
    // MatchesRegex must match the whole text, so the leading .* takes up the timestamp, and a
    // changed ending would fail.
    EXPECT_THAT(S(lines[0]), MatchesRegex(".*\\[SignIn\\] Opening the browser to sign in\\."));
    EXPECT_THAT(S(lines[1]),
                MatchesRegex(".*\\[SignIn\\] Signed in, in tenant " + user.HomeTenant.toStdString() + "\\."));
    EXPECT_THAT(S(lines[2]), MatchesRegex(".*\\[Token\\] Got a token for https://management\\.azure\\.com/\\.default "
                                          "in tenant " +
                                          user.GuestTenants.front().toStdString() +
                                          " with the browser sign-in in [0-9]+ ms, good until .* UTC"));
    for (const QString& line : lines) {
        EXPECT_THAT(S(line), Not(HasSubstr("at-")));
        EXPECT_THAT(S(line), Not(HasSubstr("rt-")));
    }
}

TEST_F(SignInServiceTest, ASignInWithoutATenantIsLoggedInTheHomeTenant) {
    RequireKeyring();
    FakeUser user;
    // With the tenant left out of the answer, the account's tenant is empty and the log says "the
    // home tenant" where it would otherwise print an id.
    user.SayTenant = false;
    entra_.SetUser(user);
    const SignInAccount account = Service(true).SignIn({});
    EXPECT_EQ(account.TenantId, QString());
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_THAT(S(lines[1]), MatchesRegex(".*\\[SignIn\\] Signed in, in the home tenant\\."));
}

TEST_F(SignInServiceTest, WithPromptingOnAndNoRecordGettingACredentialSignsIn) {
    RequireKeyring();
    SignInService service = Service(true);
    // With no record and prompting on, GetCredential runs the sign-in itself and saves the record,
    // which is why GetAccount finds one afterwards.
    const auto credential = service.GetCredential(false, {});
    EXPECT_EQ(entra_.BrowserOpened(), 1);
    EXPECT_TRUE(service.GetAccount({}));
    credential->GetToken({{Arm}, QString()}, {});
    // The sign-in and the GetToken after it make one token call between them, so the second
    // request is met from what the sign-in already fetched.
    EXPECT_EQ(entra_.TokenCalls().size(), 1u);
}

TEST_F(SignInServiceTest, SignOutForgetsTheRecordAndTheAccountsTokens) {
    RequireKeyring();
    SignInService service = Service(false);
    service.SignIn({});
    // Taken and used before signing out, so that the test can show that a credential already
    // handed out stops working too.
    const auto before = service.GetCredential(false, {});
    before->GetToken({{Arm}, QString()}, {});

    // The result tells whether there was a sign-in to forget: true here, false for the repeated
    // call at the end, which is harmless.
    EXPECT_TRUE(service.SignOut());
    EXPECT_FALSE(QFileInfo::exists(RecordPath()));
    EXPECT_FALSE(service.GetAccount({}));
    EXPECT_THROW(service.GetCredential(false, {}), SignInRequiredException);
    // The credential handed out earlier finds no token left to use.
    const std::exception_ptr failure = FailureOf([&] { before->GetToken({{Arm}, QString()}, {}); });
    // InChain looks through nested exceptions, so the check holds even when the cause arrives
    // wrapped in another exception.
    EXPECT_TRUE(InChain<Platform::Identity::AuthenticationRequiredException>(failure)) << MessageOf(failure);
    // The count has not moved since the sign-in, so the old credential failed without asking the
    // endpoint.
    EXPECT_EQ(entra_.TokenCalls().size(), 1u);
    // A cache that is gone altogether counts as empty, so it passes just like one whose tokens
    // were removed.
    EXPECT_FALSE(cache_.Stored().value_or(QByteArray()).contains("rt-"));

    EXPECT_FALSE(service.SignOut());
}

TEST_F(SignInServiceTest, SigningInAsAnotherAccountForgetsTheEarlierAccountsTokens) {
    RequireKeyring();
    SignInService service = Service(false);
    service.SignIn({});
    const auto jane = service.GetCredential(false, {});
    jane->GetToken({{Arm}, QString()}, {});
    // A lambda, not a value, because the stored cache must be read again after each sign-in.
    const auto cache = [&] { return cache_.Stored().value_or(QByteArray()); };
    const QByteArray janeId = FakeUser().ObjectId.toUtf8();
    // Without this precondition the later check that the id is gone could pass on a cache that
    // never held it.
    ASSERT_TRUE(cache().contains(janeId));

    FakeUser bob;
    // Username and object id change while the home tenant stays the same, so the two accounts
    // differ within one tenant.
    bob.Username = QStringLiteral("bob.roe@contoso.example");
    bob.ObjectId = QStringLiteral("99999999-8888-7777-6666-555555555555");
    entra_.SetUser(bob);
    EXPECT_EQ(service.SignIn({}).UserName, bob.Username);
    service.GetCredential(false, {})->GetToken({{Arm}, QString()}, {});

    EXPECT_FALSE(cache().contains(janeId));
    EXPECT_TRUE(cache().contains(bob.ObjectId.toUtf8()));
    // The first credential stays tied to its own account. It must fail, not pick up the tokens of
    // the account now signed in.
    const std::exception_ptr failure = FailureOf([&] { jane->GetToken({{Arm}, QString()}, {}); });
    EXPECT_TRUE(InChain<Platform::Identity::AuthenticationRequiredException>(failure)) << MessageOf(failure);

    // Signing in again as the same account keeps its tokens.
    service.SignIn({});
    // Clearing the earlier account's tokens must not strike when the earlier and the new account
    // are the same.
    EXPECT_TRUE(cache().contains(bob.ObjectId.toUtf8()));
}

TEST_F(SignInServiceTest, ACancelledSignInRemembersNothing) {
    // The fake leaves the authorize request unanswered, so SignIn is still waiting when the stop
    // is requested.
    entra_.SetAuthorizeAnswer(FakeEntra::AuthorizeAnswer::Nothing);
    SignInService service = Service(false);
    std::stop_source stop;
    std::thread stopper([&] {
        // Waiting for the authorize call makes the cancellation land in the middle of a sign-in,
        // not before it has begun.
        if (WaitUntil([&] { return entra_.AuthorizeCalls() > 0; }))
            stop.request_stop();
    });
    EXPECT_THROW(service.SignIn(stop.get_token()), OperationCanceledException);
    // Destroying a joinable std::thread ends the process. EXPECT_THROW catches what SignIn throws,
    // so this join is reached, and the locals the thread refers to are still alive.
    stopper.join();
    EXPECT_FALSE(QFileInfo::exists(RecordPath()));
    EXPECT_TRUE(TemporaryFiles(data_.path()).isEmpty());
}

TEST_F(SignInServiceTest, AFailedSignInKeepsTheEarlierRecord) {
    entra_.SetAuthorizeAnswer(FakeEntra::AuthorizeAnswer::AccessDenied);
    const QByteArray earlier = R"({"username":"earlier@x","tenantId":"t","version":"1.0"})";
    Core::Tests::WriteText(RecordPath(), earlier);
    EXPECT_THROW(Service(false).SignIn({}), Platform::Identity::AuthenticationFailedException);
    // Comparing the whole text shows that the refused sign-in neither removed nor rewrote the
    // record.
    EXPECT_EQ(Core::Tests::ReadText(RecordPath()).toUtf8(), earlier);
}

// Child: signs in while the process may write no file longer than a few
// bytes, so saving "account.json" fails after its temporary file was made.
const Core::Tests::RegisterChild saveFails("identity-save-fails", [] {
    // A child has no fixture, so it builds its own fake and takes the folder and cache name from
    // the environment set by the parent.
    FakeEntra entra;
    const QString path = qEnvironmentVariable("VANTREL_TEST_FOLDER") + QStringLiteral("/account.json");
    SignInService service(path, false, SettingsFor(entra, qEnvironmentVariable("VANTREL_TEST_CACHE")));
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the service can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // Sixteen bytes are too few for a record: the text {"username":"u@x" alone takes 17. The limit
    // must be set before SignIn and stays for the rest of the process, which is why this runs in a
    // child.
    const rlimit small{16, 16};
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
        return 7;
    try {
        service.SignIn({});
        std::printf("saved\n");
    } catch (const VantrelException& e) {
        std::printf("failed: %s\n", e.what());
    }
    // Zero means that the scenario ran, whether or not the save worked; the printed line tells
    // which. Code 7 marks a limit that could not be set.
    return 0;
});

TEST_F(SignInServiceTest, AFailedSaveLeavesTheEarlierRecordAndNoTemporaryFile) {
    RequireKeyring();
    const QByteArray earlier = R"({"username":"earlier@x","tenantId":"t","version":"1.0"})";
    Core::Tests::WriteText(RecordPath(), earlier);
    // The child gets this test's folder, so its failed save aims at the very record written above.
    const auto result = Core::Tests::RunChild(
        QStringLiteral("identity-save-fails"),
        {{QStringLiteral("VANTREL_TEST_FOLDER"), data_.path()}, {QStringLiteral("VANTREL_TEST_CACHE"), cache_.Name()}});
    ASSERT_EQ(result.ExitCode, 0);
    EXPECT_THAT(S(result.Output), HasSubstr("failed: The remembered sign-in could not be saved"));
    EXPECT_EQ(Core::Tests::ReadText(RecordPath()).toUtf8(), earlier);
    EXPECT_TRUE(TemporaryFiles(data_.path()).isEmpty()) << S(TemporaryFiles(data_.path()).join(u' '));
}

// Child: signs in with the token cache out of reach (a dead session bus, or
// a locked keyring), and says what failed.
int SignInWithoutSecureStore() {
    FakeEntra entra;
    const QString path = qEnvironmentVariable("VANTREL_TEST_FOLDER") + QStringLiteral("/account.json");
    // A fixed cache name will do here, since the sign-in is expected to fail with the store out of
    // reach.
    SignInService service(path, false, SettingsFor(entra, QStringLiteral("vantrel-test-no-store")));
    try {
        service.SignIn({});
        std::printf("signed in\n");
    } catch (const SecureStoreUnavailableException& e) {
        std::printf("unavailable: %s\n", e.what());
        // The search starts at the nested exception, so the outer one does not count. Both types
        // must be in the chain to print "authentication, persistence".
        std::printf("inner=%s\n", InChain<Platform::Identity::AuthenticationFailedException>(e.nested_ptr()) &&
                                          InChain<Platform::Identity::CachePersistenceException>(e.nested_ptr())
                                      ? "authentication, persistence"
                                      : "other");
    } catch (const std::exception& e) {
        std::printf("other failure: %s\n", e.what());
    }
    std::printf("record=%s\n", QFileInfo::exists(path) ? "yes" : "no");
    return 0;
}

// The object is constructed during static initialization, so the name is registered before main
// runs. The child prepares nothing itself because the parent passes it the dead bus address.
const Core::Tests::RegisterChild noBus("identity-no-secret-service", [] { return SignInWithoutSecureStore(); });

// Mirrors the three lines SignInWithoutSecureStore prints, so a change to its printf texts must be
// made here too. Both tests compare the full output, and an extra line fails them.
const QString ExpectedUnavailable = QStringLiteral("unavailable: ") +
                                    QString::fromUtf8(SecureStoreUnavailableException::Text) +
                                    QStringLiteral("\ninner=authentication, persistence\nrecord=no\n");

TEST_F(SignInServiceTest, WithoutASecretServiceSignInFailsAsSecureStoreUnavailable) {
    // The address names a socket that nobody created in the test's own folder, so connecting fails
    // whether or not a real session bus is running.
    const auto result =
        Core::Tests::RunChild(QStringLiteral("identity-no-secret-service"),
                              {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                QStringLiteral("unix:path=") + data_.path() + QStringLiteral("/no-bus")},
                               {QStringLiteral("VANTREL_TEST_FOLDER"), data_.path()}});
    ASSERT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output, ExpectedUnavailable);
}

// Child: locks the keyring's default collection (no display, so the unlock
// prompt cannot be shown), then signs in.
const Core::Tests::RegisterChild lockedKeyring("identity-locked-keyring", [] {
    // A write first, so that the default collection exists.
    Platform::Identity::SecureStorage(
        Platform::Identity::TokenCache::PersistentSettings(QStringLiteral("vantrel-test-lock")))
        .Write("{}");
    QProcess gdbus;
    // Lock takes a list of object paths, and gdbus reads its arguments as GVariant text, hence the
    // brackets and inner quotes in the last argument.
    gdbus.start(QStringLiteral("gdbus"), {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                          QStringLiteral("org.freedesktop.secrets"), QStringLiteral("--object-path"),
                                          QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("--method"),
                                          QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                                          QStringLiteral("['/org/freedesktop/secrets/aliases/default']")});
    // waitForFinished also returns false when the program never started, so that case ends here
    // too. Code 9 then fails the parent's exit check, which shows this output.
    if (!gdbus.waitForFinished(60'000) || gdbus.exitCode() != 0) {
        std::printf("lock failed: %s\n", gdbus.readAllStandardError().constData());
        return 9;
    }
    return SignInWithoutSecureStore();
});

TEST_F(SignInServiceTest, WithALockedKeyringSignInFailsAsSecureStoreUnavailable) {
    if (QStandardPaths::findExecutable(QStringLiteral("gdbus")).isEmpty())
        GTEST_SKIP() << "gdbus is needed.";
    // A session and keyring of its own: locking the shared one would
    // disturb the other tests.
    const auto result = Core::Tests::RunChildInPrivateKeyring(QStringLiteral("identity-locked-keyring"),
                                                              {{QStringLiteral("VANTREL_TEST_FOLDER"), data_.path()}});
    if (!result)
        GTEST_SKIP() << "dbus-run-session and gnome-keyring-daemon are needed.";
    ASSERT_EQ(result->ExitCode, 0) << S(result->Output) << S(result->Errors);
    // A locked keyring must look the same to the caller as a missing service, so both tests share
    // one expected text.
    EXPECT_EQ(result->Output, ExpectedUnavailable);
}

}  // namespace
}  // namespace Vantrel::Identity::Tests
