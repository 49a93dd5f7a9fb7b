// The browser sign-in against the loopback Entra ID: the code flow with PKCE
// and a checked state, tokens from the cache, refresh in another tenant,
// expiry, prompting switched off, refusals, cancellation, and where tokens may
// and may not go.

#include "Platform/Identity/IdentityExceptions.h"
#include "Platform/Identity/InteractiveBrowserCredential.h"
#include "Platform/Identity/LoopbackRedirectListener.h"

#include "tests/Core/TestSupport.h"
#include "tests/Identity/FakeEntra.h"
#include "tests/Identity/IdentityTestSupport.h"

#include <QDirIterator>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Vantrel::Identity::Tests {
namespace {

using namespace Platform::Identity;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A second scope beside Arm, so tests can tell tokens for different resources apart. The resource
// ends in a slash of its own, hence two slashes before ".default".
const QString Sql = QStringLiteral("https://database.windows.net//.default");

// Each test talks to its own fake server and browser, and the server's records of visits and token
// calls are what the tests count.
class BrowserSignIn : public ::testing::Test {
protected:
    InteractiveBrowserCredentialOptions Options() {
        InteractiveBrowserCredentialOptions options;
        options.AuthorityHost = entra_.AuthorityHost();
        // Takes the place of opening a real browser: the fake visits the sign-in address and
        // follows it back to the loopback redirect.
        options.OpenUrl = entra_.Browser();
        // "*" lets tests ask for guest tenants; without it such a request is refused before it is
        // sent.
        options.AdditionallyAllowedTenants = {QStringLiteral("*")};
        return options;
    }

    // Whatever the fake server noted as a problem fails the test, even when the test's own
    // expectations all held.
    void TearDown() override {
        entra_.BrowserVisits();
        EXPECT_TRUE(entra_.Problems().isEmpty()) << entra_.Problems().join(u'\n').toStdString();
    }

    FakeEntra entra_;
    // Never handed to entra_: the expected names and ids rely on the fake using the same default
    // user.
    FakeUser user_;
};

TEST_F(BrowserSignIn, SignsInThroughTheBrowserWithPkceAndALoopbackRedirect) {
    InteractiveBrowserCredential credential(Options());
    const AuthenticationRecord record = credential.Authenticate({{Arm}, QString()}, {});

    EXPECT_EQ(record.Username, user_.Username);
    EXPECT_EQ(record.Authority, QStringLiteral("127.0.0.1:") + QString::number(entra_.Peer().Port()));
    // The account id joins the user's object id and home tenant with a dot, so the same person in
    // another tenant still maps to the home account.
    EXPECT_EQ(record.HomeAccountId, user_.ObjectId + u'.' + user_.HomeTenant);
    EXPECT_EQ(record.TenantId, user_.HomeTenant);
    EXPECT_EQ(record.ClientId, QString::fromLatin1(FakeEntra::ClientId));
    EXPECT_EQ(record.Version, QStringLiteral("1.0"));

    const std::vector<BrowserVisit> visits = entra_.BrowserVisits();
    ASSERT_EQ(visits.size(), 1u);
    // No tenant was asked for, so the sign-in goes to "organizations". The record above still
    // names the user's real home tenant, which is learned from the answer.
    EXPECT_EQ(visits[0].Authorize.path(), QStringLiteral("/organizations/oauth2/v2.0/authorize"));
    EXPECT_THAT(visits[0].Location.toStdString(), StartsWith("http://localhost:"));
    EXPECT_EQ(visits[0].PageStatus, 200);
    EXPECT_THAT(visits[0].Page.toStdString(), HasSubstr("go back to Vantrel"));

    const std::vector<TokenCall> calls = entra_.TokenCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Tenant, QStringLiteral("organizations"));
    EXPECT_EQ(calls[0].Form.value(QStringLiteral("grant_type")), QStringLiteral("authorization_code"));
    // The three added scopes bring the user's identity and, through offline_access, the refresh
    // token that the later tests redeem.
    EXPECT_EQ(calls[0].Form.value(QStringLiteral("scope")), Arm + QStringLiteral(" openid profile offline_access"));

    // The token of the sign-in serves the next request for the same scope.
    EXPECT_EQ(credential.GetToken({{Arm}, QString()}, {}).Token, entra_.IssuedAccessTokens().value(0));
    // Still one call, so the token above came from the cache.
    EXPECT_EQ(entra_.TokenCalls().size(), 1u);
}

TEST_F(BrowserSignIn, ARequestInAnotherTenantRedeemsTheRefreshTokenThere) {
    InteractiveBrowserCredential credential(Options());
    credential.Authenticate({{Arm}, QString()}, {});
    const QString guest = user_.GuestTenants.front();

    const AccessToken token = credential.GetToken({{Sql}, guest}, {});
    // The fake ends its access tokens with the tenant they were issued for, which shows here where
    // the token came from.
    EXPECT_THAT(token.Token.toStdString(), ::testing::EndsWith(guest.toStdString()));
    const std::vector<TokenCall> calls = entra_.TokenCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].Tenant, guest);
    EXPECT_EQ(calls[1].Form.value(QStringLiteral("grant_type")), QStringLiteral("refresh_token"));
    // The refresh token that the sign-in brought back. It is redeemed at the guest tenant's
    // endpoint although it was issued through "organizations".
    EXPECT_EQ(calls[1].Form.value(QStringLiteral("refresh_token")), QStringLiteral("rt-2"));
    EXPECT_EQ(calls[1].Form.value(QStringLiteral("client_id")), QString::fromLatin1(FakeEntra::ClientId));
    // Still the one visit from the sign-in: moving to another tenant needs no new prompt.
    EXPECT_EQ(entra_.BrowserOpened(), 1);

    // Now cached for that tenant, and the home tenant's token stays apart.
    EXPECT_EQ(credential.GetToken({{Sql}, guest}, {}), token);
    EXPECT_NE(credential.GetToken({{Arm}, QString()}, {}).Token, token.Token);
    // Both requests above were served from the cache, so the count stays at sign-in plus one
    // refresh.
    EXPECT_EQ(entra_.TokenCalls().size(), 2u);
}

struct LifetimeCase {
    const char* name;
    // In seconds.
    int lifetime;
    std::size_t tokenCalls;  // after sign-in and one more request
};

class TokenLifetimes : public BrowserSignIn, public ::testing::WithParamInterface<LifetimeCase> {};

// The limit is 300 seconds. With 240 left the second request refreshes, which makes two calls with
// the sign-in; with 360 or 3600 the cached token is used and one call remains.
TEST_P(TokenLifetimes, ATokenWithFiveMinutesOrLessLeftIsRefreshed) {
    entra_.SetAccessTokenLifetime(GetParam().lifetime);
    InteractiveBrowserCredential credential(Options());
    credential.Authenticate({{Arm}, QString()}, {});
    const AccessToken token = credential.GetToken({{Arm}, QString()}, {});
    EXPECT_EQ(entra_.TokenCalls().size(), GetParam().tokenCalls);
    // The newest token must be the one handed out: the refreshed one in the short case, the first
    // in the others.
    EXPECT_EQ(token.Token, entra_.IssuedAccessTokens().last());
    const qint64 left = QDateTime::currentDateTimeUtc().secsTo(token.ExpiresOn);
    // Allows up to two minutes for a slow run. For a lifetime of 240, between 121 and 240 seconds
    // must be left.
    EXPECT_GT(left, GetParam().lifetime - 120);
    EXPECT_LE(left, GetParam().lifetime);
}

INSTANTIATE_TEST_SUITE_P(Table, TokenLifetimes,
                         ::testing::Values(LifetimeCase{"FourMinutes", 240, 2}, LifetimeCase{"SixMinutes", 360, 1},
                                           LifetimeCase{"AnHour", 3600, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserSignIn, WithPromptingOffAndNoAccountTheUserIsNeeded) {
    InteractiveBrowserCredentialOptions options = Options();
    options.DisableAutomaticAuthentication = true;
    InteractiveBrowserCredential credential(options);
    EXPECT_THROW(credential.GetToken({{Arm}, QString()}, {}), AuthenticationRequiredException);
    EXPECT_EQ(entra_.BrowserOpened(), 0);
    // Not even the server was asked: with no account there is nothing to refresh, so the refusal
    // is made locally.
    EXPECT_TRUE(entra_.Peer().Requests().empty());
}

TEST_F(BrowserSignIn, ARefusedRefreshTokenNeedsTheUserWhenPromptingIsOff) {
    // 60 seconds is under the five-minute limit, so the next request must go through the refresh
    // token rather than the cache.
    entra_.SetAccessTokenLifetime(60);
    InteractiveBrowserCredentialOptions options = Options();
    options.DisableAutomaticAuthentication = true;
    InteractiveBrowserCredential credential(options);
    credential.Authenticate({{Arm}, QString()}, {});  // asked for explicitly: allowed
    entra_.RevokeRefreshTokens();

    // Both types must be in the chain: the outer one tells the caller to sign in again, and the
    // refusal inside says why the refresh failed.
    const std::exception_ptr failure = FailureOf([&] { credential.GetToken({{Arm}, QString()}, {}); });
    EXPECT_TRUE(InChain<AuthenticationRequiredException>(failure)) << MessageOf(failure);
    EXPECT_TRUE(InChain<TokenRefusedException>(failure));
    EXPECT_EQ(entra_.BrowserOpened(), 1);
    // The last call shows that the refresh was really tried before the user was asked for.
    EXPECT_EQ(entra_.TokenCalls().back().Form.value(QStringLiteral("grant_type")), QStringLiteral("refresh_token"));
}

TEST_F(BrowserSignIn, ARefusedRefreshTokenOpensTheBrowserAgainWhenPromptingIsOn) {
    // Short enough that the cached token is not used again, so the revoked refresh token comes
    // into play.
    entra_.SetAccessTokenLifetime(60);
    InteractiveBrowserCredential credential(Options());
    credential.Authenticate({{Arm}, QString()}, {});
    entra_.RevokeRefreshTokens();
    const AccessToken token = credential.GetToken({{Arm}, QString()}, {});
    EXPECT_EQ(token.Token, entra_.IssuedAccessTokens().last());
    // One visit for the first sign-in and one because the refresh was refused. The caller sees
    // only a new token, not the failure between.
    EXPECT_EQ(entra_.BrowserOpened(), 2);
    EXPECT_EQ(entra_.AuthorizeCalls(), 2);
}

TEST_F(BrowserSignIn, AnAnswerWithAnotherStateIsRefused) {
    // The state ties an answer to the sign-in that asked for it. An answer with another state must
    // end the sign-in before its code is used.
    entra_.SetAuthorizeAnswer(FakeEntra::AuthorizeAnswer::WrongState);
    InteractiveBrowserCredential credential(Options());
    const std::exception_ptr failure = FailureOf([&] { credential.Authenticate({{Arm}, QString()}, {}); });
    EXPECT_TRUE(InChain<AuthenticationFailedException>(failure));
    EXPECT_THAT(MessageOf(failure), HasSubstr("another sign-in"));
    EXPECT_TRUE(entra_.TokenCalls().empty()) << "the code of a foreign answer was redeemed";
    const std::vector<BrowserVisit> visits = entra_.BrowserVisits();
    ASSERT_EQ(visits.size(), 1u);
    // The user's browser gets an error page as well, so the page does not claim success while the
    // program reports a failure.
    EXPECT_EQ(visits[0].PageStatus, 400);
    EXPECT_THAT(visits[0].Page.toStdString(), HasSubstr("did not finish"));
}

TEST_F(BrowserSignIn, ARefusalInTheBrowserIsReportedWithEntrasExplanation) {
    entra_.SetAuthorizeAnswer(FakeEntra::AuthorizeAnswer::AccessDenied);
    InteractiveBrowserCredential credential(Options());
    const std::exception_ptr failure = FailureOf([&] { credential.Authenticate({{Arm}, QString()}, {}); });
    EXPECT_TRUE(InChain<AuthenticationFailedException>(failure));
    // The error code and its description are joined with a colon and passed on.
    EXPECT_THAT(MessageOf(failure), HasSubstr("access_denied: AADSTS65004: User declined."));
    EXPECT_TRUE(entra_.TokenCalls().empty());
}

TEST_F(BrowserSignIn, WaitingForTheBrowserEndsWhenTheCallerStopsAndThePortCloses) {
    // The browser opens the page but is never sent back, so only the stop can end the wait.
    entra_.SetAuthorizeAnswer(FakeEntra::AuthorizeAnswer::Nothing);
    InteractiveBrowserCredential credential(Options());
    std::stop_source stop;
    std::thread stopper([&] {
        // Stopping after the server has seen the visit makes sure the sign-in is under way by
        // then.
        if (WaitUntil([&] { return entra_.AuthorizeCalls() > 0; }))
            stop.request_stop();
    });
    EXPECT_THROW(credential.Authenticate({{Arm}, QString()}, stop.get_token()), OperationCanceledException);
    stopper.join();

    const std::vector<BrowserVisit> visits = entra_.BrowserVisits();
    ASSERT_EQ(visits.size(), 1u);
    // The redirect address stands percent-encoded inside the query. It must be fully decoded
    // before QUrl can find the port in it.
    const QUrl redirect(
        QUrlQuery(visits[0].Authorize).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    QTcpSocket socket;
    // The port was open during the sign-in, so a refused connection now means the listener is
    // gone.
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(redirect.port()));
    EXPECT_FALSE(socket.waitForConnected(5000)) << "the redirect port is still open";
}

TEST_F(BrowserSignIn, TheTokenEndpointsRedirectIsNotFollowed) {
    // Would answer any request with 200, so a redirect that was followed would leave a trace in
    // its list.
    Testing::HttpsPeer elsewhere([](const Testing::HttpsRequest&) { return Testing::HttpsResponse::Json(200, "{}"); });
    // A 307 keeps the method and the body, so following it would send the authorization code and
    // the PKCE verifier on to the other server.
    entra_.SetTokenEndpointOverride(
        Testing::HttpsResponse::Redirect(307, elsewhere.Url(QStringLiteral("/steal/token")).toEncoded()));
    InteractiveBrowserCredential credential(Options());
    const std::exception_ptr failure = FailureOf([&] { credential.Authenticate({{Arm}, QString()}, {}); });
    EXPECT_TRUE(InChain<AuthenticationFailedException>(failure));
    EXPECT_THAT(MessageOf(failure), HasSubstr("redirect"));
    EXPECT_TRUE(elsewhere.Requests().empty()) << "the code was sent to another server";
}

TEST_F(BrowserSignIn, ATokenAnswerLongerThanOneCanBeIsNotRead) {
    Testing::HttpsResponse huge = Testing::HttpsResponse::Json(200, R"({"access_token":")");
    // Only the declared length is too long, by one byte; the body itself is 17 bytes. The refusal
    // must therefore come from the header, before the body is taken in.
    huge.Headers.append({"Content-Length", QByteArray::number(TokenResponseJson::MaxBodyBytes + 1)});
    huge.DropAfter = 10;
    entra_.SetTokenEndpointOverride(huge);
    InteractiveBrowserCredential credential(Options());
    const std::exception_ptr failure = FailureOf([&] { credential.Authenticate({{Arm}, QString()}, {}); });
    EXPECT_TRUE(InChain<Platform::Http::HttpResponseTooLargeException>(failure)) << MessageOf(failure);
}

TEST_F(BrowserSignIn, ARefusedCodeRedemptionSaysWhatEntraSaid) {
    // The message below carries the status, the error and the first line of the description. Its
    // bracket closes before the line break, so the trace id is left out.
    entra_.SetTokenEndpointOverride(Testing::HttpsResponse::Json(
        401,
        R"({"error":"invalid_client","error_description":"AADSTS7000218: A client secret is needed.\r\nTrace ID: x"})"));
    InteractiveBrowserCredential credential(Options());
    const std::exception_ptr failure = FailureOf([&] { credential.Authenticate({{Arm}, QString()}, {}); });
    EXPECT_THAT(MessageOf(failure), HasSubstr("(401, invalid_client: AADSTS7000218: A client secret is needed.)"));
}

TEST_F(BrowserSignIn, TenantsAreCheckedBeforeTheyReachAnAddress) {
    InteractiveBrowserCredential credential(Options());
    credential.Authenticate({{Arm}, QString()}, {});
    // Counted after the sign-in, so that its own requests do not disturb the comparison below.
    const std::size_t before = entra_.Peer().Requests().size();
    // The tenant becomes part of the address path: a slash would add a segment, "?" would start a
    // query, and ".." would climb to another path.
    for (const char* tenant : {"evil.example/x", "t?x=1", "../organizations", "a b"}) {
        EXPECT_THROW(credential.GetToken({{Arm}, QString::fromLatin1(tenant)}, {}), IdentityArgumentException)
            << tenant;
    }
    EXPECT_EQ(entra_.Peer().Requests().size(), before);

    InteractiveBrowserCredentialOptions options = Options();
    options.TenantId = QStringLiteral("contoso.example/../x");
    // A tenant in the options fails when the credential is made, not at its first use.
    EXPECT_THROW(InteractiveBrowserCredential{options}, IdentityArgumentException);
}

TEST_F(BrowserSignIn, OnlyAllowedTenantsMayBeAskedFor) {
    InteractiveBrowserCredentialOptions options = Options();
    // Without the "*", the guest tenant is no longer covered.
    options.AdditionallyAllowedTenants.clear();
    InteractiveBrowserCredential credential(options);
    credential.Authenticate({{Arm}, QString()}, {});
    EXPECT_THROW(credential.GetToken({{Arm}, user_.GuestTenants.front()}, {}), IdentityArgumentException);
    // The home tenant needs no entry in the list, and its comparison ignores case.
    EXPECT_NO_THROW(credential.GetToken({{Arm}, user_.HomeTenant.toUpper()}, {}));
}

// Needs no server, since each of these settings is refused while the credential is being made.
TEST(BrowserSignInSettings, TokensGoOnlyToAnHttpsAuthorityHost) {
    InteractiveBrowserCredentialOptions options;
    options.AuthorityHost = QStringLiteral("http://login.microsoftonline.com");
    EXPECT_THROW(InteractiveBrowserCredential{options}, IdentityArgumentException);
    // The host setting must be a bare https host; a path after it is refused even when the host
    // itself is fine.
    options.AuthorityHost = QStringLiteral("https://login.microsoftonline.com/evil/path");
    EXPECT_THROW(InteractiveBrowserCredential{options}, IdentityArgumentException);
    // Back to a valid host, so that the client id is the only thing left to refuse.
    options.AuthorityHost = QString::fromLatin1(InteractiveBrowserCredentialOptions::DefaultAuthorityHost);
    options.ClientId = QStringLiteral("client; rm -rf");
    EXPECT_THROW(InteractiveBrowserCredential{options}, IdentityArgumentException);
}

// Sends one request to the listener as a browser would and gives the whole
// answer (empty when none came).
QByteArray Exchange(quint16 port, const QByteArray& request) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(30000))
        return {};
    socket.write(request);
    socket.waitForBytesWritten(30000);
    // Reads on until the listener closes the connection, which marks the end of the answer. Thirty
    // silent seconds end the loop as well.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(30000)) {}
    return socket.readAll();
}

// The local addresses of the listening IPv4 sockets on `port`, as the
// kernel lists them ("0100007F" is 127.0.0.1).
QStringList ListeningAddresses(quint16 port) {
    QStringList addresses;
    // The kernel writes ports as four upper-case hex digits, so 8080 is looked for as ":1F90".
    const QString wanted = QStringLiteral(":%1").arg(port, 4, 16, QChar(u'0')).toUpper();
    // The first line holds the column headings.
    for (const QString& line : Core::Tests::ReadLines(QStringLiteral("/proc/net/tcp")).mid(1)) {
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        // Field 1 is the local address with its port, and state "0A" means listening.
        // "0100007F:1F90" then loses the port part and gives "0100007F".
        if (fields.size() > 3 && fields[1].endsWith(wanted) && fields[3] == QStringLiteral("0A"))
            addresses << fields[1].chopped(wanted.size());
    }
    return addresses;
}

// Besides the answer, a browser asks for the page's icon and opens spare
// connections that send nothing, and a page may send a broken request: each
// gets its own reply (or none), and none holds up or ends the wait.
TEST(LoopbackRedirect, ListensOn127001OnlyAndServesTheAnswerAmongOtherConnections) {
    LoopbackRedirectListener listener;
    EXPECT_EQ(listener.RedirectUri(), QStringLiteral("http://localhost:") + QString::number(listener.Port()));
    // Exactly one entry: a listener on all addresses would show up as "00000000" and could be
    // reached from other machines.
    EXPECT_EQ(ListeningAddresses(listener.Port()), QStringList{QStringLiteral("0100007F")});
    QTcpSocket ipv6;
    // The redirect says "localhost", which can also mean ::1, so the IPv6 side is tried
    // separately.
    ipv6.connectToHost(QHostAddress::LocalHostIPv6, listener.Port());
    EXPECT_FALSE(ipv6.waitForConnected(3000));

    QByteArray icon;
    QByteArray malformed;
    QByteArray answer;
    std::thread browser([&, port = listener.Port()] {
        // This socket and the next stay open until the thread ends, so the listener has to serve
        // the later requests beside two unfinished ones.
        QTcpSocket silent;
        silent.connectToHost(QHostAddress::LocalHost, port);
        silent.waitForConnected(30000);
        QTcpSocket partial;
        partial.connectToHost(QHostAddress::LocalHost, port);
        partial.waitForConnected(30000);
        partial.write("GET /?code=half");
        partial.waitForBytesWritten(30000);
        icon = Exchange(port, "GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n");
        // Carries the right state and a code, but as a POST. It must not be taken for the answer,
        // or Wait would return "x".
        malformed = Exchange(port, "POST /?code=x&state=expected HTTP/1.1\r\n\r\n");
        answer = Exchange(port, "GET /?code=abc&state=expected HTTP/1.1\r\nHost: localhost\r\n\r\n");
    });
    // Runs on this thread while the other one plays the browser. The real answer is sent last, so
    // Wait has to get past the earlier connections first.
    const RedirectRequest request = listener.Wait("expected", {});
    // The three replies are written by the other thread, so they may be read only after this join.
    browser.join();
    EXPECT_EQ(request.Code, QStringLiteral("abc"));
    EXPECT_TRUE(icon.startsWith("HTTP/1.1 404 ")) << icon.constData();
    EXPECT_TRUE(malformed.startsWith("HTTP/1.1 400 ")) << malformed.constData();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 ")) << answer.constData();
}

// Needs the session's keyring: tokens kept there are found by a new
// credential with the remembered account, and by nothing on disk.
TEST_F(BrowserSignIn, ThePersistentCacheLivesInTheKeyringAndServesANewCredentialSilently) {
    if (!InTestSession())
        GTEST_SKIP() << "Run through scripts/test-session (private D-Bus and keyring).";
    // A name of its own keeps this test's entry apart from others in the same keyring.
    const UniqueCacheName cache;
    InteractiveBrowserCredentialOptions options = Options();
    options.TokenCacheName = cache.Name();
    AuthenticationRecord record;
    {
        // The block destroys this credential, so the later one cannot draw on its memory and has
        // to find the tokens in the keyring.
        InteractiveBrowserCredential first(options);
        record = first.Authenticate({{Arm}, QString()}, {});
    }
    options.Record = record;
    // With prompting off, a missing token would throw instead of quietly opening the browser
    // again.
    options.DisableAutomaticAuthentication = true;
    InteractiveBrowserCredential later(options);
    EXPECT_EQ(later.GetToken({{Arm}, QString()}, {}).Token, entra_.IssuedAccessTokens().value(0));
    // Still only the sign-in's call: the token came from the stored cache.
    EXPECT_EQ(entra_.TokenCalls().size(), 1u);
    // Another scope and tenant are not cached, so this redeems the stored refresh token, which
    // makes the second call.
    later.GetToken({{Sql}, user_.GuestTenants.front()}, {});
    EXPECT_EQ(entra_.TokenCalls().size(), 2u);

    const std::optional<QByteArray> stored = cache.Stored();
    ASSERT_TRUE(stored);
    // The refresh token from that second call, so the later credential has also written its
    // changes back to the keyring.
    EXPECT_TRUE(stored->contains("\"rt-3\""));
    // The same token must not turn up in any file under these folders, hidden ones included.
    for (const QString& root : {qEnvironmentVariable("HOME"), qEnvironmentVariable("XDG_DATA_HOME")}) {
        QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            // Files of 10 MiB and more are passed over, as each one is read whole into memory.
            if (file.size() < 10 * 1024 * 1024 && file.open(QIODevice::ReadOnly)) {
                EXPECT_FALSE(file.readAll().contains("\"rt-3\"")) << path.toStdString();
            }
        }
    }
}

// Child: the keyring cannot be reached (no session bus there).
const Core::Tests::RegisterChild unreachable("identity-cache-unreachable", [] {
    // Uses no fixture, because it runs in a process of its own. Its findings go to standard
    // output, where the test below reads them.
    FakeEntra entra;
    InteractiveBrowserCredentialOptions options;
    options.AuthorityHost = entra.AuthorityHost();
    options.OpenUrl = entra.Browser();
    // Naming a cache is what brings the keyring into play; the tests without a name keep their
    // tokens in memory.
    options.TokenCacheName = QStringLiteral("vantrel-test-unreachable");
    InteractiveBrowserCredential credential(options);
    const std::exception_ptr failure = FailureOf([&] { credential.Authenticate({{Arm}, QString()}, {}); });
    std::printf("failed=%s\n", InChain<AuthenticationFailedException>(failure) ? "yes" : "no");
    // The persistence failure is looked for separately, since it is expected inside the general
    // sign-in failure.
    std::printf("persistence=%s\n", InChain<CachePersistenceException>(failure) ? "yes" : "no");
    return 0;
});

TEST(BrowserSignInWithoutKeyring, FailsWithThePersistenceFailureInItsChain) {
    // The folder is new and empty, so the bus address built from it points to a socket that does
    // not exist.
    QTemporaryDir folder;
    const auto result =
        Core::Tests::RunChild(QStringLiteral("identity-cache-unreachable"),
                              {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                QStringLiteral("unix:path=") + folder.path() + QStringLiteral("/no-bus")}});
    // The exit code is checked first, so a crashed child shows its output instead of a puzzling
    // text difference.
    ASSERT_EQ(result.ExitCode, 0) << result.Output.toStdString();
    EXPECT_EQ(result.Output, QStringLiteral("failed=yes\npersistence=yes\n"));
}

}  // namespace
}  // namespace Vantrel::Identity::Tests
