// Picking a database: the form's rules (server kind, sign-in as a choice of
// one, Azure SQL server names), listing on a worker, the test before use and
// its "Use it anyway?", closing mid-way, and where a typed password goes: to
// memory for its login at once, to the secret store only after a sign-in
// with it worked.

#include "tests/App/AppFakes.h"

#include "Core/Async/Async.h"
#include "Platform/Tds/SqlErrors.h"
#include "app/DatabasePicking/PickDatabaseViewModel.h"

#include <gtest/gtest.h>

namespace Vantrel::App::Tests {
namespace {

using namespace Qt::Literals::StringLiterals;

using DatabasePicking::PickDatabaseViewModel;
using Desktop::Tests::WaitFor;
using Desktop::Tests::WaitUntil;
using Sql::SqlSignIn;
using Sql::SqlTarget;

// Both hints start with a space because they are appended straight to the server's own error text.
const QString CertificateHint =
    u" If the server is on your own network, tick Trust the server's certificate and try again."_s;
const QString TypeTheNameHint = u" You can type the database's name instead."_s;

// Builds one row as the Azure listing would return it. Subscription, group and size are the same
// for every row; the tests tell rows apart by server and database.
Sql::SqlDatabaseInfo AzureDatabase(const QString& server, const QString& database) {
    Sql::SqlDatabaseInfo info;
    info.Server = server;
    // The part before the first dot: one.database.windows.net gives one.
    info.ServerName = server.section(u'.', 0, 0);
    info.Database = database;
    info.SubscriptionName = u"Data"_s;
    info.ResourceGroup = u"rg-data"_s;
    info.ServiceObjective = u"S0"_s;
    return info;
}

// Drives the form directly, without a window: a test sets the fields, runs a command and reads
// what the form shows. The hub records which SQL calls were made, and with which sign-in.
class PickTest : public ::testing::Test {
protected:
    // Both sources answer with two databases unless a test replaces the function, which it has to
    // do before it runs a command.
    PickTest() {
        hub.sql->Server = [](const SqlTarget&) { return Platform::SharedList<QString>{u"Hr"_s, u"Sales"_s}; };
        hub.sql->Azure = [](const std::optional<QString>&) {
            return Platform::SharedList<Sql::SqlDatabaseInfo>{AzureDatabase(u"one.database.windows.net"_s, u"Sales"_s),
                                                              AzureDatabase(u"two.database.windows.net"_s, u"Hr"_s)};
        };
    }

    // Without an old target the form is for a new pick; with one it is for changing that target
    // and starts from its server and sign-in.
    std::unique_ptr<PickDatabaseViewModel> Make(std::optional<SqlTarget> old = std::nullopt) {
        return std::make_unique<PickDatabaseViewModel>(hub.hub, u"Pick"_s, std::move(old));
    }
    // A server by name with a SQL login.
    std::unique_ptr<PickDatabaseViewModel> MakeLogin(const QString& password, bool remember = false) {
        auto pick = Make();
        pick->SetIsAzure(false);
        // The server and the user name are padded with spaces on purpose. The recorded calls and
        // password keys show sql01 and app, which proves that both are trimmed.
        pick->SetServerName(u" sql01 "_s);
        pick->SetUseSqlLogin(true);
        pick->SetUserName(u" app "_s);
        pick->SetPassword(password);
        pick->SetRememberPassword(remember);
        return pick;
    }
    // Waits for the future and then for the running flag, which may be cleared a little later. It
    // does not ask CanExecute first.
    static void Run(Desktop::ViewModels::AsyncCommand* command) {
        QFuture<void> run = command->ExecuteAsync();
        ASSERT_TRUE(WaitFor(run));
        ASSERT_TRUE(WaitUntil([&] { return !command->Running(); }));
        Core::Async::ResultOf(run);
    }
    // What the secret store holds, by key, such as sql-login|sql01|app. Passwords kept in memory
    // are not part of it.
    std::map<QString, QString> Stored() { return hub.secrets->Secrets(); }

    HubFixture hub;
};

// ---- The form

TEST_F(PickTest, ANewPickStartsOnAzureAndAChangeOnTheOldServer) {
    auto fresh = Make();
    EXPECT_TRUE(fresh->IsAzure());
    EXPECT_TRUE(fresh->UseWindows());
    EXPECT_FALSE(fresh->UseEntra() || fresh->UseSqlLogin());

    // One old target for each sign-in, with the button that has to be chosen and the user name
    // that has to be filled in.
    const struct {
        SqlTarget Old;
        bool Windows, Entra, Login;
        QString User;
    } cases[] = {
        {SqlTarget{.Server = u"x.database.windows.net"_s, .Database = u"Db"_s, .SignIn = SqlSignIn::Entra},
         false, true, false, u""_s},
        {SqlTarget{.Server = u"sql01"_s, .Database = u"Db"_s, .SignIn = SqlSignIn::Windows,
                   .TrustServerCertificate = true},
         true, false, false, u""_s},
        {LoginTarget(u"sql01"_s, u"Db"_s, u"app"_s), false, false, true, u"app"_s},
    };
    for (const auto& c : cases) {
        auto change = Make(c.Old);
        // Even an old Azure server is shown by name: the form starts from that server and not from
        // a list that still has to be fetched.
        EXPECT_FALSE(change->IsAzure());
        EXPECT_EQ(change->ServerName(), c.Old.Server);
        EXPECT_EQ(change->UseWindows(), c.Windows);
        EXPECT_EQ(change->UseEntra(), c.Entra);
        EXPECT_EQ(change->UseSqlLogin(), c.Login);
        EXPECT_EQ(change->UserName(), c.User);
        EXPECT_EQ(change->TrustServerCertificate(), c.Old.TrustServerCertificate);
        EXPECT_EQ(change->DatabaseName(), u""_s);  // the old database is not chosen
        EXPECT_EQ(change->SelectedChoice(), nullptr);
    }
}

// Choosing one sign-in clears the other two, while clearing one touches nothing else. The form can
// therefore be left with none chosen.
TEST_F(PickTest, TheSignInsAreAChoiceOfOne) {
    auto pick = Make();
    pick->SetUseSqlLogin(true);
    EXPECT_FALSE(pick->UseWindows() || pick->UseEntra());
    pick->SetUseEntra(true);
    EXPECT_FALSE(pick->UseWindows() || pick->UseSqlLogin());
    pick->SetUseEntra(false);  // nothing else changes
    EXPECT_FALSE(pick->UseWindows() || pick->UseEntra() || pick->UseSqlLogin());
    pick->SetUseWindows(true);
    EXPECT_TRUE(pick->UseWindows());
    EXPECT_FALSE(pick->UseEntra() || pick->UseSqlLogin());
}

TEST_F(PickTest, TypingAnAzureServerWhileWindowsIsChosenChoosesEntra) {
    // The server is recognized in any case, with a tcp: prefix or a port, and in the national
    // clouds as well. A SQL login chosen before stays, since Azure accepts it; only Windows gives
    // way.
    const struct {
        const char* Server;
        bool Login;  // SQL login chosen before typing
        bool Entra;
    } cases[] = {
        {"one.database.windows.net", false, true},
        {"TCP:One.Database.Windows.Net,1433", false, true},
        {"one.database.usgovcloudapi.net", false, true},
        {"one.database.chinacloudapi.cn", false, true},
        {"one.database.cloudapi.de", false, true},
        {"one.database.windows.net", true, false},
        {"sqlhost\\instance", false, false},
    };
    for (const auto& c : cases) {
        auto pick = Make();
        pick->SetIsAzure(false);
        // Set before the name is typed, because the switch to Entra depends on what is chosen at
        // that moment. Passing false leaves the default, Windows, in place.
        pick->SetUseSqlLogin(c.Login);
        pick->SetServerName(QString::fromUtf8(c.Server));
        EXPECT_EQ(pick->UseEntra(), c.Entra) << c.Server;
        EXPECT_EQ(pick->UseSqlLogin(), c.Login) << c.Server;
    }
}

// ServerTarget makes the last correction, whatever the form shows: for an Azure name, Windows
// becomes Entra and the trust tick is dropped.
TEST_F(PickTest, AnAzureServerByNameNeverSignsInWithWindowsNorTrustsItsCertificate) {
    auto pick = Make();
    pick->SetIsAzure(false);
    pick->SetServerName(u" one.database.windows.net "_s);
    pick->SetUseWindows(true);  // the form may show Windows, chosen again after typing
    pick->SetTrustServerCertificate(true);
    const SqlTarget azure = pick->ServerTarget(u"Sales"_s);
    EXPECT_EQ(azure, (SqlTarget{.Server = u"one.database.windows.net"_s, .Database = u"Sales"_s,
                                .SignIn = SqlSignIn::Entra}));
    // The form itself was not changed by that correction. With sql01 typed, Windows and the trust
    // tick count again.
    pick->SetServerName(u"sql01"_s);
    EXPECT_EQ(pick->ServerTarget(u"Sales"_s),
              (SqlTarget{.Server = u"sql01"_s, .Database = u"Sales"_s, .SignIn = SqlSignIn::Windows,
                         .TrustServerCertificate = true}));
    pick->SetUseSqlLogin(true);
    pick->SetUserName(u" app "_s);
    // Server and user name are trimmed here, but the database name is passed through as given,
    // with its leading space. A typed name is trimmed on the way in, when it is picked.
    EXPECT_EQ(pick->ServerTarget(u" Sales"_s), (SqlTarget{.Server = u"sql01"_s, .Database = u" Sales"_s,
                                                          .SignIn = SqlSignIn::SqlLogin,
                                                          .TrustServerCertificate = true, .UserName = u"app"_s}));
}

// ---- Listing

TEST_F(PickTest, ListingStopsAtWhatIsMissing) {
    // Each case leaves out one thing and expects the message for it. Blanks count as missing, and
    // the checks run in the order server, login, password.
    const struct {
        const char* Name;
        std::function<void(PickDatabaseViewModel&)> Fill;
        QString Error;
    } cases[] = {
        {"AzureSignedOut", [](PickDatabaseViewModel&) {}, u"Sign in first to list your Azure SQL databases."_s},
        {"NoServer",
         [](PickDatabaseViewModel& p) {
             p.SetIsAzure(false);
             p.SetServerName(u"  "_s);
         },
         u"Type the server's name."_s},
        {"NoLogin",
         [](PickDatabaseViewModel& p) {
             p.SetIsAzure(false);
             p.SetServerName(u"sql01"_s);
             p.SetUseSqlLogin(true);
             p.SetUserName(u" "_s);
         },
         u"Type the SQL login's name."_s},
        {"NoPassword",
         [](PickDatabaseViewModel& p) {
             p.SetIsAzure(false);
             p.SetServerName(u"sql01"_s);
             p.SetUseSqlLogin(true);
             p.SetUserName(u"app"_s);
         },
         u"Type the password."_s},
    };
    for (const auto& c : cases) {
        // A new form for each case, so no field or error is carried over.
        auto pick = Make();
        c.Fill(*pick);
        Run(pick->ListCommand());
        EXPECT_EQ(pick->Error(), c.Error) << c.Name;
        EXPECT_FALSE(pick->IsBusy()) << c.Name;
        EXPECT_EQ(pick->ChoicesList().Count(), 0) << c.Name;
    }
    // Checked after all the cases: whatever was missing, no server and no Azure listing was asked.
    EXPECT_TRUE(hub.sql->Calls().isEmpty());
}

TEST_F(PickTest, AzureListsTheSettingsTenantWithTheAccountsCredential) {
    hub.SignIn();
    // The settings are copied, changed and put back whole. This sets the tenant that the listing
    // has to pass on.
    Desktop::Settings::DesktopSettings settings = hub.settings->Current();
    settings.TenantId = u"contoso.onmicrosoft.com"_s;
    hub.settings->SetCurrent(settings);
    auto pick = Make();
    Run(pick->ListCommand());
    // The recorded call reads source, tenant, credential: the tenant comes from the settings and
    // the credential from the signed-in account.
    EXPECT_EQ(hub.sql->Calls(), QStringList{u"azure|contoso.onmicrosoft.com|entra"_s});
    ASSERT_EQ(pick->ChoicesList().Count(), 2);
    // A row found through Azure carries a complete target with the Entra sign-in, ready to be
    // picked.
    EXPECT_EQ(pick->ChoicesList().At(0)->Target(),
              (SqlTarget{.Server = u"one.database.windows.net"_s, .Database = u"Sales"_s, .SignIn = SqlSignIn::Entra}));
    EXPECT_EQ(pick->ChoicesList().At(0)->Label(), u"Sales"_s);
    EXPECT_EQ(pick->ChoicesList().At(0)->Detail(), u"one.database.windows.net, Data, rg-data, S0"_s);
    EXPECT_EQ(pick->Status(), u"Found 2. Pick one."_s);
    EXPECT_EQ(pick->Error(), QString());
}

TEST_F(PickTest, AServerListsThroughMasterWithItsSignIn) {
    auto pick = Make();
    pick->SetIsAzure(false);
    pick->SetServerName(u" sql01 "_s);
    pick->SetTrustServerCertificate(true);
    Run(pick->ListCommand());
    // Server, sign-in and user name; the last is empty because Windows needs none.
    EXPECT_EQ(hub.sql->Calls(), QStringList{u"list|sql01|Windows|"_s});
    ASSERT_EQ(pick->ChoicesList().Count(), 2);
    // Rows keep the order the server gave, Hr and then Sales. Each takes the form's sign-in and
    // its trust tick at the time of the listing.
    EXPECT_EQ(pick->ChoicesList().At(1)->Target(),
              (SqlTarget{.Server = u"sql01"_s, .Database = u"Sales"_s, .SignIn = SqlSignIn::Windows,
                         .TrustServerCertificate = true}));
    EXPECT_EQ(pick->ChoicesList().At(1)->Detail(), u"sql01, Windows sign-in, trusts its certificate"_s);
    EXPECT_EQ(pick->Status(), u"Found 2. Pick one."_s);
}

// The hint depends on what can still help. An untrusted certificate suggests ticking trust, but
// once that is ticked the advice is to type the name, as it is for any other failure. An empty
// list is a status and not an error.
TEST_F(PickTest, ListingShowsWhatItFoundOrWhyNot) {
    const struct {
        const char* Name;
        std::function<Platform::SharedList<QString>(const SqlTarget&)> Server;
        bool Trust;
        QString Status, Error;
    } cases[] = {
        {"Nothing", [](const SqlTarget&) { return Platform::SharedList<QString>(); }, false,
         u"No databases found."_s, QString()},
        {"Refused",
         [](const SqlTarget&) -> Platform::SharedList<QString> {
             // LoginRefused returns an exception pointer, so it is rethrown and not thrown.
             std::rethrow_exception(LoginRefused(u"sa"_s));
         },
         false, QString(), u"Login failed for user 'sa'."_s + TypeTheNameHint},
        {"Certificate",
         [](const SqlTarget&) -> Platform::SharedList<QString> {
             throw Platform::Tds::CertificateException(u"The server's certificate is not trusted."_s);
         },
         false, QString(), u"The server's certificate is not trusted."_s + CertificateHint},
        {"CertificateTrusted",
         [](const SqlTarget&) -> Platform::SharedList<QString> {
             throw Platform::Tds::CertificateException(u"The server's certificate is not trusted."_s);
         },
         true, QString(), u"The server's certificate is not trusted."_s + TypeTheNameHint},
    };
    for (const auto& c : cases) {
        // Replaced for each case, before the listing runs.
        hub.sql->Server = c.Server;
        auto pick = Make();
        pick->SetIsAzure(false);
        pick->SetServerName(u"sql01"_s);
        pick->SetTrustServerCertificate(c.Trust);
        Run(pick->ListCommand());
        EXPECT_EQ(pick->Status(), c.Status) << c.Name;
        EXPECT_EQ(pick->Error(), c.Error) << c.Name;
        EXPECT_EQ(pick->ChoicesList().Count(), 0) << c.Name;
    }
}

TEST_F(PickTest, AListingFailureOnAzureHasNoHint) {
    hub.SignIn();
    // The return type is spelled out because the body only throws. Deduced, it would be void and
    // would not fit the function the fake expects.
    hub.sql->Azure = [](const std::optional<QString>&) -> Platform::SharedList<Sql::SqlDatabaseInfo> {
        throw VantrelException(u"Resource Graph query failed (403): AuthorizationFailed"_s);
    };
    auto pick = Make();
    Run(pick->ListCommand());
    // The text arrives unchanged: typing a name is no way out here, since the Azure source ignores
    // a typed name.
    EXPECT_EQ(pick->Error(), u"Resource Graph query failed (403): AuthorizationFailed"_s);
}

// ---- Where a typed password goes

TEST_F(PickTest, ATypedPasswordIsRememberedOnlyOnceAListingWithItWorked) {
    auto pick = MakeLogin(u"typed"_s, /*remember=*/true);
    // Keeps the call waiting inside the fake until Release, so the state in the middle of a
    // listing can be looked at.
    hub.sql->Hold();
    // Started without Run, which would wait for an end that cannot come while the call is held.
    QFuture<void> run = pick->ListCommand()->ExecuteAsync();
    // The listing runs on a worker; the checks below mean something only once it has reached the
    // server.
    ASSERT_TRUE(WaitUntil([&] { return hub.sql->Waiting(); }));
    // While the server is asked, the password is in memory for that login only.
    EXPECT_EQ(hub.passwords->Get(u"SQL01"_s, u"APP"_s), u"typed"_s);
    EXPECT_TRUE(Stored().empty());
    hub.sql->Release();
    ASSERT_TRUE(WaitFor(run));
    // The key is in lower case, and the password appears under it only now that the sign-in has
    // worked.
    EXPECT_EQ(Stored(), (std::map<QString, QString>{{u"sql-login|sql01|app"_s, u"typed"_s}}));
    EXPECT_EQ(hub.sql->Calls(), QStringList{u"list|sql01|SqlLogin|app"_s});
}

TEST_F(PickTest, APasswordThatFailedNeverReachesTheSecretStoreNorReplacesTheStoredOne) {
    // A password that worked before, which a failed attempt must not damage.
    hub.secrets->Set(Sql::SqlPasswords::Key(u"sql01"_s, u"app"_s), u"stored"_s);
    hub.sql->Server = [](const SqlTarget&) -> Platform::SharedList<QString> {
        std::rethrow_exception(LoginRefused(u"app"_s));
    };
    // Both settings could do harm if they took effect too early: with remember, the wrong password
    // would replace the stored one; without it, the stored one would be dropped.
    for (bool remember : {true, false}) {
        auto pick = MakeLogin(u"wrong"_s, remember);
        Run(pick->ListCommand());
        EXPECT_FALSE(pick->Error().isEmpty());
        EXPECT_EQ(Stored(), (std::map<QString, QString>{{u"sql-login|sql01|app"_s, u"stored"_s}})) << remember;
    }
}

// Leaving remember off is a choice as well: after a sign-in that worked, the older copy is
// removed, so that it cannot return in a later session. The new password stays in memory.
TEST_F(PickTest, WithoutRememberASuccessfulSignInDropsTheStoredCopy) {
    hub.secrets->Set(Sql::SqlPasswords::Key(u"sql01"_s, u"app"_s), u"old"_s);
    auto pick = MakeLogin(u"new"_s, /*remember=*/false);
    Run(pick->ListCommand());
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(hub.passwords->Get(u"sql01"_s, u"app"_s), u"new"_s);
}

// An empty password box is no obstacle when memory holds a password for the same server and login.
// The second listing reaches the server and does not stop at "Type the password."
TEST_F(PickTest, ASecondListingFindsThePasswordInMemory) {
    auto pick = MakeLogin(u"typed"_s);
    Run(pick->ListCommand());
    pick->SetPassword(u""_s);
    Run(pick->ListCommand());
    EXPECT_EQ(pick->Error(), QString());
    EXPECT_EQ(hub.sql->Calls().size(), 2);
}

TEST_F(PickTest, ASecretStoreThatCannotTakeThePasswordIsToldAfterTheSignIn) {
    // The sign-in still works while the store is locked; only the remembering fails. So this is a
    // notice added to the status, and the listing counts as a success.
    hub.secrets->Lock(true);
    auto pick = MakeLogin(u"typed"_s, /*remember=*/true);
    Run(pick->ListCommand());
    ASSERT_TRUE(pick->Notice());
    EXPECT_TRUE(pick->Status().startsWith(u"Found 2. Pick one. Vantrel keeps the password until it closes"_s))
        << pick->Status().toStdString();
    // Kept in memory all the same, so the login can be used until the application closes.
    EXPECT_EQ(hub.passwords->Get(u"sql01"_s, u"app"_s), u"typed"_s);
}

// ---- Picking and testing

TEST_F(PickTest, PickingNeedsADatabase) {
    // The messages differ because typing a name is possible only for a server by name.
    auto azure = Make();
    Run(azure->PickCommand());
    EXPECT_EQ(azure->Error(), u"Pick a database."_s);
    auto server = Make();
    server->SetIsAzure(false);
    server->SetServerName(u"sql01"_s);
    Run(server->PickCommand());
    EXPECT_EQ(server->Error(), u"Pick a database, or type one's name."_s);
    // The missing database is noticed before any connection is tried.
    EXPECT_TRUE(hub.sql->Calls().isEmpty());
}

// The error line speaks of the source it came from: switching to the other
// source takes it away, either way.
TEST_F(PickTest, SwitchingTheSourceTakesTheOtherSourcesErrorAway) {
    // Both errors come from picking without a database, which fails on either source without
    // asking a server.
    auto pick = Make();
    Run(pick->PickCommand());
    ASSERT_EQ(pick->Error(), u"Pick a database."_s);
    pick->SetIsAzure(false);
    EXPECT_EQ(pick->Error(), QString());
    Run(pick->PickCommand());
    ASSERT_EQ(pick->Error(), u"Pick a database, or type one's name."_s);
    pick->SetIsAzure(true);
    EXPECT_EQ(pick->Error(), QString());
}

TEST_F(PickTest, ATypedNameWinsOverTheSelectedRowForAServerByName) {
    auto pick = Make();
    pick->SetIsAzure(false);
    pick->SetServerName(u"sql01"_s);
    Run(pick->ListCommand());
    // Selects Hr, so that the result shows which of the two was used.
    pick->SetSelectedIndex(0);
    pick->SetDatabaseName(u" Typed "_s);
    Run(pick->PickCommand());
    ASSERT_TRUE(pick->Result());
    // The typed name won, and its surrounding blanks are gone.
    EXPECT_EQ(pick->Result()->Database, u"Typed"_s);
    EXPECT_TRUE(pick->IsDone());
}

TEST_F(PickTest, AzureIgnoresATypedName) {
    hub.SignIn();
    auto pick = Make();
    Run(pick->ListCommand());
    // The second row, Hr on the second server, so a wrong row or the typed name would both show.
    pick->SetSelectedIndex(1);
    pick->SetDatabaseName(u"Typed"_s);
    Run(pick->PickCommand());
    ASSERT_TRUE(pick->Result());
    EXPECT_EQ(*pick->Result(),
              (SqlTarget{.Server = u"two.database.windows.net"_s, .Database = u"Hr"_s, .SignIn = SqlSignIn::Entra}));
    // The last call is the test, after the listing. Its fields are database, server, sign-in, an
    // empty user name and the account's credential.
    EXPECT_EQ(hub.sql->Calls().last(), u"test|Hr|two.database.windows.net|Entra||entra"_s);
}

// The password is typed and remember is on, yet a failed test stores nothing, even when the user
// goes ahead. Yes yields the target and clears the error; no keeps the form open with its error
// and the typed password, ready for another try.
TEST_F(PickTest, AFailedTestAsksWhetherToUseItAnyway) {
    hub.sql->Test = [](const SqlTarget&) { std::rethrow_exception(LoginRefused(u"app"_s)); };
    for (bool yes : {false, true}) {
        hub.dialogs.asked.clear();
        hub.dialogs.answers = {yes};
        // A new form for each answer, since a yes finishes the form.
        auto pick = MakeLogin(u"typed"_s, /*remember=*/true);
        pick->SetDatabaseName(u"Sales"_s);
        Run(pick->PickCommand());
        // The question names the database and the server, and the reason for the failure stands
        // below it.
        EXPECT_EQ(hub.dialogs.asked,
                  QStringList{u"Vantrel could not reach Sales on sql01. Use it anyway?|Login failed for user 'app'."_s});
        EXPECT_EQ(pick->Result().has_value(), yes);
        EXPECT_EQ(pick->IsDone(), yes);
        EXPECT_EQ(pick->Error(), yes ? QString() : u"Login failed for user 'app'."_s);
        // The box is emptied once the form is done with it. After a no it is kept, so the user
        // need not type it again.
        EXPECT_EQ(pick->Password(), yes ? u""_s : u"typed"_s);
        EXPECT_FALSE(pick->IsBusy());
        // A password that never worked stays in memory only.
        EXPECT_TRUE(Stored().empty());
    }
}

// A test that passes counts as a sign-in that worked, just as a listing does, so the password may
// go to the secret store. No question is asked.
TEST_F(PickTest, APassedTestYieldsTheTargetAndEmptiesThePassword) {
    auto pick = MakeLogin(u"typed"_s, /*remember=*/true);
    pick->SetDatabaseName(u"Sales"_s);
    Run(pick->PickCommand());
    EXPECT_EQ(*pick->Result(), LoginTarget(u"sql01"_s, u"Sales"_s, u"app"_s));
    EXPECT_TRUE(pick->IsDone());
    // The target carries no password, and the form does not keep one after it is done.
    EXPECT_EQ(pick->Password(), u""_s);
    EXPECT_TRUE(hub.dialogs.asked.isEmpty());
    EXPECT_EQ(Stored(), (std::map<QString, QString>{{u"sql-login|sql01|app"_s, u"typed"_s}}));
}

// A row holds the login it was listed with. Typing another user name afterwards does not change
// the row, so the password has to follow the row's login, app, and not the name now in the form.
TEST_F(PickTest, ATypedPasswordGoesToTheLoginOfTheTargetPicked) {
    auto pick = MakeLogin(u"first"_s);
    Run(pick->ListCommand());          // rows for sql01 / app
    pick->SetUserName(u"other"_s);      // then another login is typed, with its password
    pick->SetPassword(u"second"_s);
    pick->SetRememberPassword(true);
    pick->SetServerName(u""_s);         // no typed target: the selected row is picked
    pick->SetSelectedIndex(0);
    Run(pick->PickCommand());
    ASSERT_TRUE(pick->Result());
    EXPECT_EQ(pick->Result()->UserName, u"app"_s);
    // "second" went to memory for the row's login, which worked with it.
    EXPECT_EQ(Stored(), (std::map<QString, QString>{{u"sql-login|sql01|app"_s, u"second"_s}}));
    // Nothing was kept for the login that was typed but not used.
    EXPECT_EQ(hub.passwords->Get(u"sql01"_s, u"other"_s), std::nullopt);
}

TEST_F(PickTest, ClosingTheWindowDuringATestEndsItQuietly) {
    // The test would fail if it ran to its end, so an error or a question would show that closing
    // did not stop it.
    hub.sql->Test = [](const SqlTarget&) { std::rethrow_exception(LoginRefused(u"app"_s)); };
    auto pick = MakeLogin(u"typed"_s, /*remember=*/true);
    pick->SetDatabaseName(u"Sales"_s);
    hub.sql->Hold();
    QFuture<void> run = pick->PickCommand()->ExecuteAsync();
    ASSERT_TRUE(WaitUntil([&] { return hub.sql->Waiting(); }));
    EXPECT_TRUE(pick->IsBusy());
    // The call is still held and is not released, so the command can end only because closing
    // cancels it.
    pick->Closed();
    ASSERT_TRUE(WaitFor(run));
    EXPECT_FALSE(pick->IsBusy());
    EXPECT_EQ(pick->Result(), std::nullopt);
    // Closing is the user's own decision: no error, no status and no question follow from it.
    EXPECT_EQ(pick->Error(), QString());
    EXPECT_EQ(pick->Status(), QString());
    EXPECT_TRUE(hub.dialogs.asked.isEmpty());
    EXPECT_EQ(pick->Password(), u""_s);  // the box is emptied however the window closes
    EXPECT_TRUE(Stored().empty());
}

// As with a test, the held listing is not released, and its end shows the cancelling at work.
TEST_F(PickTest, ClosingTheWindowDuringAListingCancelsIt) {
    auto pick = Make();
    pick->SetIsAzure(false);
    pick->SetServerName(u"sql01"_s);
    hub.sql->Hold();
    QFuture<void> run = pick->ListCommand()->ExecuteAsync();
    ASSERT_TRUE(WaitUntil([&] { return hub.sql->Waiting(); }));
    // Set before the server answers, with the name of the server being asked.
    EXPECT_EQ(pick->Status(), u"Listing the databases on sql01..."_s);
    pick->Closed();
    ASSERT_TRUE(WaitFor(run));
    EXPECT_FALSE(pick->IsBusy());
    EXPECT_EQ(pick->ChoicesList().Count(), 0);
}

// A listing and a test are separate commands and may overlap, so busy has to cover both and not
// end with whichever finishes first.
TEST_F(PickTest, BusyCoversAListingAndATestRunningTogether) {
    auto pick = Make();
    pick->SetIsAzure(false);
    pick->SetServerName(u"sql01"_s);
    pick->SetDatabaseName(u"Sales"_s);
    hub.sql->Hold();
    QFuture<void> test = pick->PickCommand()->ExecuteAsync();
    QFuture<void> list = pick->ListCommand()->ExecuteAsync();
    // Both calls have to have reached the fake; waiting for one alone could let the checks run
    // before the other has begun.
    ASSERT_TRUE(WaitUntil([&] { return hub.sql->Calls().size() == 2; }));
    EXPECT_TRUE(pick->IsBusy());
    EXPECT_FALSE(pick->PickCommand()->CanExecute());  // one test at a time
    // One release lets both held calls go on.
    hub.sql->Release();
    ASSERT_TRUE(WaitFor(test) && WaitFor(list));
    EXPECT_FALSE(pick->IsBusy());
}

}  // namespace
}  // namespace Vantrel::App::Tests
