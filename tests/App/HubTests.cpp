// The service hub: password prompts before database work (once per login,
// stopping at a cancel), remembering a typed password, SQL services with a
// token credential only when a target needs one, and the line that
// describes a target.

#include "tests/App/AppFakes.h"

#include "Core/Async/Async.h"

#include <gtest/gtest.h>

namespace Vantrel::App::Tests {
namespace {

using namespace Qt::Literals::StringLiterals;

using Desktop::Tests::WaitFor;
using Services::SqlPasswordAnswer;
using Services::VeilworkServices;
using Sql::SqlSignIn;
using Sql::SqlTarget;

// By default the password is not to be remembered, so such an answer must leave the secret store
// as it was.
SqlPasswordAnswer Typed(const QString& password, bool remember = false) { return {password, remember}; }

// One row of the table below. The rows fill it by position, so a field added or moved here shifts
// the meaning of all of them.
struct EnsureCase {
    const char* Name;
    std::vector<SqlTarget> Targets;
    // One entry for each expected prompt, nullopt being a cancel. Answers left over are not
    // checked; the list of prompts shows that they were not used.
    std::deque<std::optional<SqlPasswordAnswer>> Answers;
    // Kept before the call: in memory ("server|user|password") or only in the secret store.
    std::vector<std::array<QString, 3>> Kept;
    // Written straight into the store, past the password cache, so the hub can find these only by
    // looking there.
    std::vector<std::array<QString, 3>> Stored;
    QStringList Asked;  // "server|login|reason"
    bool Result;
    // After the call: the passwords in memory, and those in the secret store.
    std::map<QString, QString> Cached;
    // Compared as a whole, so an entry too many fails the case as well. The cached passwords are
    // only looked up one by one, and others would go unnoticed.
    std::map<QString, QString> Remembered;
};

class EnsurePasswords : public ::testing::TestWithParam<EnsureCase> {};

// Fills memory and store, queues the answers, runs the hub once, then compares the prompts, the
// result and what both places hold. Each case has a fixture of its own, so no password passes from
// one to the next.
TEST_P(EnsurePasswords, AsksOncePerLoginWithoutAPasswordAndStopsAtACancel) {
    const EnsureCase& c = GetParam();
    HubFixture fixture;
    for (const auto& [server, user, password] : c.Kept)
        fixture.passwords->Keep(server, user, password);
    for (const auto& [server, user, password] : c.Stored)
        fixture.secrets->Set(Sql::SqlPasswords::Key(server, user), password);
    fixture.windows.Passwords = c.Answers;

    // The reason is the same for every login and comes back as the last part of each recorded
    // prompt.
    QFuture<bool> ensured = fixture.hub.EnsurePasswordsAsync(c.Targets, u"Refused."_s);
    ASSERT_TRUE(WaitFor(ensured));
    EXPECT_EQ(Core::Async::ResultOf(ensured), c.Result);
    EXPECT_EQ(fixture.windows.Asked, c.Asked);
    // A key such as "sql01|admin" is split into server and user for the lookup. Get also finds
    // passwords that were only in the store, as the case with "stored" shows.
    for (const auto& [key, password] : c.Cached) {
        const QStringList parts = key.split(u'|');
        EXPECT_EQ(fixture.passwords->Get(parts[0], parts[1]), password) << key.toStdString();
    }
    EXPECT_EQ(fixture.secrets->Secrets(), c.Remembered);
}

// The first case has "SQL01" with "Admin" and "sql01 " with "ADMIN": one login, asked for in the
// first target's spelling and found again under "sql01|admin". In the cancel case the second of
// three prompts gets nullopt, so "c" is not asked for, yet the password of "a" is already saved.
// In the case with kept passwords the single answer goes to "c", as "a" is found in memory and "b"
// in the store. The names become test names, so they must be unique and hold no blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnsurePasswords,
    ::testing::Values(
        EnsureCase{"OneLoginDifferingInCaseAndBlanksIsAskedForOnce",
                   {LoginTarget(u"SQL01"_s, u"Sales"_s, u"Admin"_s), LoginTarget(u"sql01 "_s, u"Hr"_s, u"ADMIN"_s)},
                   {Typed(u"pw"_s)},
                   {},
                   {},
                   {u"SQL01|Admin|Refused."_s},
                   true,
                   {{u"sql01|admin"_s, u"pw"_s}},
                   {}},
        EnsureCase{"BlankLoginsAndOtherSignInsAreNotAskedFor",
                   {LoginTarget(u"sql01"_s, u"Sales"_s, u"  "_s), WindowsTarget(u"sql01"_s, u"Hr"_s),
                    SqlTarget{.Server = u"x.database.windows.net"_s, .Database = u"Db"_s, .SignIn = SqlSignIn::Entra}},
                   {},
                   {},
                   {},
                   {},
                   true,
                   {},
                   {}},
        EnsureCase{"ACancelStopsTheRestAndTheFirstIsRememberedAsAsked",
                   {LoginTarget(u"a"_s, u"Db"_s, u"one"_s), LoginTarget(u"b"_s, u"Db"_s, u"two"_s),
                    LoginTarget(u"c"_s, u"Db"_s, u"three"_s)},
                   {Typed(u"first"_s, true), std::nullopt, Typed(u"never"_s)},
                   {},
                   {},
                   {u"a|one|Refused."_s, u"b|two|Refused."_s},
                   false,
                   {{u"a|one"_s, u"first"_s}},
                   {{u"sql-login|a|one"_s, u"first"_s}}},
        EnsureCase{"PasswordsKeptInMemoryOrTheSecretStoreAreNotAskedFor",
                   {LoginTarget(u"a"_s, u"Db"_s, u"one"_s), LoginTarget(u"b"_s, u"Db"_s, u"two"_s),
                    LoginTarget(u"c"_s, u"Db"_s, u"three"_s)},
                   {Typed(u"typed"_s)},
                   {{u"a"_s, u"one"_s, u"in memory"_s}},
                   {{u"b"_s, u"two"_s, u"stored"_s}},
                   {u"c|three|Refused."_s},
                   true,
                   {{u"a|one"_s, u"in memory"_s}, {u"b|two"_s, u"stored"_s}, {u"c|three"_s, u"typed"_s}},
                   {{u"sql-login|b|two"_s, u"stored"_s}}},
        EnsureCase{"BlanksInAPasswordAreKept",
                   {LoginTarget(u"a"_s, u"Db"_s, u"one"_s)},
                   {Typed(u" blanks are kept "_s)},
                   {},
                   {},
                   {u"a|one|Refused."_s},
                   true,
                   {{u"a|one"_s, u" blanks are kept "_s}},
                   {}}),
    [](const ::testing::TestParamInfo<EnsureCase>& info) { return std::string(info.param.Name); });

// Both answers ask to be remembered while the store is locked. The refusal must neither end the
// round after the first login nor turn the result to false.
TEST(EnsurePasswordsTest, ASecretStoreThatCannotTakeThePasswordStopsNothing) {
    HubFixture fixture;
    fixture.secrets->Lock(true);
    fixture.windows.Passwords = {Typed(u"pw"_s, true), Typed(u"pw2"_s, true)};
    QFuture<bool> ensured = fixture.hub.EnsurePasswordsAsync(
        {LoginTarget(u"a"_s, u"Db"_s, u"one"_s), LoginTarget(u"b"_s, u"Db"_s, u"two"_s)}, std::nullopt);
    ASSERT_TRUE(WaitFor(ensured));
    EXPECT_TRUE(Core::Async::ResultOf(ensured));
    // No reason was given, so the last part is empty and each entry ends in a bar.
    EXPECT_EQ(fixture.windows.Asked, (QStringList{u"a|one|"_s, u"b|two|"_s}));
    EXPECT_EQ(fixture.passwords->Get(u"a"_s, u"one"_s), u"pw"_s);
    // Unlocked before looking, which shows that nothing was written, and not merely that it was
    // out of reach.
    fixture.secrets->Lock(false);
    EXPECT_TRUE(fixture.secrets->Secrets().empty());
    // The next run has nothing remembered and asks again.
    Sql::SqlPasswords nextRun(fixture.secrets);
    // A new cache over the same store starts with an empty memory, as after a restart, so only a
    // stored password could be found here.
    EXPECT_EQ(nextRun.Get(u"a"_s, u"one"_s), std::nullopt);
}

// The empty queue gives nullopt, which the hub takes like a cancel: the result is false, with no
// exception and no endless wait.
TEST(EnsurePasswordsTest, NoWindowToAskOverEndsUnsuccessfully) {
    HubFixture fixture;  // the fake opener answers none when it has no answer, as with no owner
    QFuture<bool> ensured =
        fixture.hub.EnsurePasswordsAsync({LoginTarget(u"a"_s, u"Db"_s, u"one"_s)}, std::nullopt);
    ASSERT_TRUE(WaitFor(ensured));
    EXPECT_FALSE(Core::Async::ResultOf(ensured));
}

TEST(RememberPasswordTest, AnUnreachableSecretStoreGivesItsMessageAndKeepsThePassword) {
    HubFixture fixture;
    // No message means success: the password is in memory and, as asked, in the store.
    EXPECT_EQ(fixture.hub.RememberPassword(u"srv"_s, u"sa"_s, u"pw"_s, true), std::nullopt);
    EXPECT_EQ(fixture.secrets->Secrets().size(), 1u);
    fixture.secrets->Lock(true);
    const std::optional<QString> message = fixture.hub.RememberPassword(u"srv"_s, u"sa"_s, u"pw2"_s, true);
    ASSERT_TRUE(message);
    // Only the opening words are compared, so the rest of the message is free to change.
    EXPECT_TRUE(message->startsWith(u"Vantrel keeps the password until it closes"_s)) << message->toStdString();
    // The store took "pw" before it was locked, so "pw2" can only come from memory: the newer
    // password replaced the older one there although saving it failed.
    EXPECT_EQ(fixture.passwords->Get(u"srv"_s, u"sa"_s), u"pw2"_s);
}

// The store holds another password for the same login. The typed one must win in lookups, while
// the stored one stays unchanged.
TEST(KeepPasswordTest, ATypedPasswordStaysInMemoryOnly) {
    HubFixture fixture;
    fixture.secrets->Set(Sql::SqlPasswords::Key(u"srv"_s, u"sa"_s), u"stored"_s);
    fixture.hub.KeepPassword(u"srv"_s, u"sa"_s, u"typed"_s);
    EXPECT_EQ(fixture.passwords->Get(u"srv"_s, u"sa"_s), u"typed"_s);
    EXPECT_EQ(fixture.secrets->Secrets().at(u"sql-login|srv|sa"_s), u"stored"_s);
}

// Asks for two services and tests the same Windows target through each. The first list has no
// Entra target, the second has one, and that alone must bring in the credential.
TEST(SqlServiceTest, OnlyEntraTargetsAskTheAccountForACredential) {
    HubFixture fixture;
    fixture.SignIn();
    auto service = Core::Async::Run([&] {
        fixture.hub.GetSqlService({WindowsTarget(u"a"_s, u"Db"_s), LoginTarget(u"b"_s, u"Db"_s, u"sa"_s)}, {})
            ->Test(WindowsTarget(u"a"_s, u"Db"_s), {});
        fixture.hub
            .GetSqlService({WindowsTarget(u"a"_s, u"Db"_s),
                            SqlTarget{.Server = u"x.database.windows.net"_s, .Database = u"Db"_s,
                                      .SignIn = SqlSignIn::Entra}},
                           {})
            ->Test(WindowsTarget(u"a"_s, u"Db"_s), {});
    });
    ASSERT_TRUE(WaitFor(service));
    // Nothing is returned, but an exception thrown on the worker comes out here and fails the
    // test.
    Core::Async::ResultOf(service);
    // The suffix tells about the service and not the target: the second call is for a Windows
    // target too, but its service was made for a list with an Entra target. The double bar is the
    // empty user followed by "|entra".
    EXPECT_EQ(fixture.sql->Calls(), (QStringList{u"test|Db|a|Windows|"_s, u"test|Db|a|Windows||entra"_s}));
    // One call for two services: the list without an Entra target never reached the account.
    EXPECT_EQ(fixture.signIn->credentialCalls.load(), 1);
}

TEST(SqlServiceTest, TheSettingsChooseTheLoginAndASignInFromTheMenuRenewsTheCredential) {
    HubFixture fixture;
    // Each use starts a new worker that asks for a service with a credential, as database work
    // would. The service is dropped; only what reached the sign-in service matters.
    const auto entra = [&] { return Core::Async::Run([&] { fixture.hub.GetSqlService(true, {}); }); };
    ASSERT_TRUE(WaitFor(entra()));
    EXPECT_FALSE(fixture.signIn->lastUseAzureCli);

    // Changes a copy of the current settings and sets it back whole, so the other settings keep
    // their values.
    Vantrel::Desktop::Settings::DesktopSettings settings = fixture.settings->Current();
    settings.UseAzureCli = true;
    fixture.settings->SetCurrent(settings);
    ASSERT_TRUE(WaitFor(entra()));
    EXPECT_TRUE(fixture.signIn->lastUseAzureCli);
    EXPECT_EQ(fixture.signIn->credentialCalls.load(), 2);

    // A browser sign-in from the account menu drops the credential the hub
    // hands out: the next database work asks for a new one.
    settings.UseAzureCli = false;
    // Going back to the browser login asks for a credential again, the third one, so that the
    // sign-in below has one to make stale.
    fixture.settings->SetCurrent(settings);
    ASSERT_TRUE(WaitFor(entra()));
    ASSERT_TRUE(WaitFor(fixture.account->SignInCommand()->ExecuteAsync()));
    ASSERT_TRUE(WaitFor(entra()));
    // One for the first request, one for each of the two changes of the setting and one after the
    // sign-in. A count of 3 would mean that the credential from before the sign-in was handed out
    // again.
    EXPECT_EQ(fixture.signIn->credentialCalls.load(), 4);
}

// The fake account refuses every credential. A service that needs none must still be made, which
// shows that the hub does not ask just in case.
TEST(SqlServiceTest, NobodySignedInFailsOnlyWhenEntraIsNeeded) {
    HubFixture fixture;
    fixture.signIn->credentialFailure = [] { throw Core::Identity::SignInRequiredException(); };
    auto withoutEntra = Core::Async::Run([&] { return fixture.hub.GetSqlService(false, {}) != nullptr; });
    auto withEntra = Core::Async::Run([&] { return fixture.hub.GetSqlService(true, {}) != nullptr; });
    ASSERT_TRUE(WaitFor(withoutEntra) && WaitFor(withEntra));
    EXPECT_TRUE(Core::Async::ResultOf(withoutEntra));
    // The exception is thrown on the worker and kept in the future; it appears only when the
    // result is read.
    EXPECT_THROW(Core::Async::ResultOf(withEntra), Core::Identity::SignInRequiredException);
}

// Each row gives a target and its whole line. Windows and SQL logins are named after the server,
// Entra gets no note, and the trust note comes last. The database is "Db" in every row and in none
// of the texts. The two blanks in "SQL login  sa" are the separator and the one stored in the user
// name.
TEST(DescribeTest, TheServerThenItsSignInAndTrustNotes) {
    const struct {
        SqlTarget Target;
        QString Text;
    } cases[] = {
        {SqlTarget{
             .Server = u"sql01"_s, .Database = u"Db"_s, .SignIn = SqlSignIn::Windows, .TrustServerCertificate = true},
         u"sql01, Windows sign-in, trusts its certificate"_s},
        // As stored, blanks and all: the line shows the saved scramble's own
        // texts, which connecting and matching entries trim where they use them.
        {SqlTarget{.Server = u" sql01 "_s,
                   .Database = u"Db"_s,
                   .SignIn = SqlSignIn::SqlLogin,
                   .TrustServerCertificate = true,
                   .UserName = u" sa"_s},
         u" sql01 , SQL login  sa, trusts its certificate"_s},
        {SqlTarget{.Server = u"x.database.windows.net"_s, .Database = u"Db"_s, .SignIn = SqlSignIn::Entra},
         u"x.database.windows.net"_s},
        {SqlTarget{.Server = u"x"_s, .Database = u"Db"_s, .SignIn = SqlSignIn::Entra, .TrustServerCertificate = true},
         u"x, trusts its certificate"_s},
        {LoginTarget(u"x"_s, u"Db"_s, u"app"_s), u"x, SQL login app"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VeilworkServices::Describe(c.Target), c.Text);
}

}  // namespace
}  // namespace Vantrel::App::Tests
