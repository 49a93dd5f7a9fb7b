// The pure pieces of the identity layer, driven from bytes: PKCE, the checks
// on tenants and hosts, the redirect request, the token endpoint's answers,
// the authentication record, the Azure CLI's output and the token cache.

#include "Platform/Identity/AuthenticationRecord.h"
#include "Platform/Identity/AzureCliCredential.h"
#include "Platform/Identity/IdentityExceptions.h"
#include "Platform/Identity/IdentityNames.h"
#include "Platform/Identity/Pkce.h"
#include "Platform/Identity/RedirectRequest.h"
#include "Platform/Identity/TokenCache.h"
#include "Platform/Identity/TokenEndpoint.h"
#include "Platform/Identity/TokenResponse.h"

#include "tests/Core/TestSupport.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace Vantrel::Platform::Identity {
namespace {

TEST(Pkce, TheChallengeIsTheS256OfTheVerifier) {
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(Pkce::Challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// Text of 43 characters is what 32 bytes give in base64url without padding, and it is also the
// shortest verifier PKCE allows. FakeEntra notes a state below 32 characters, so these states pass
// there too. The two comparisons would catch a generator that repeats itself from call to call.
TEST(Pkce, VerifiersAndStatesAreFreshUnreservedTextOf43Characters) {
    const QRegularExpression unreserved(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    const QByteArray first = Pkce::NewVerifier();
    EXPECT_TRUE(unreserved.match(QString::fromLatin1(first)).hasMatch()) << first.constData();
    EXPECT_TRUE(unreserved.match(QString::fromLatin1(Pkce::NewState())).hasMatch());
    EXPECT_NE(first, Pkce::NewVerifier());
    EXPECT_NE(Pkce::NewState(), Pkce::NewState());
}

// The text is held as UTF-8 bytes, so a case can contain a letter outside ASCII or a line break.
struct NameCase {
    const char* text;
    bool tenant;
};

class TenantNames : public ::testing::TestWithParam<NameCase> {};

// Holds the yes-or-no check and the throwing one to the same verdict for every case. An accepted
// name must come back unchanged, so the upper-case GUID keeps its case.
TEST_P(TenantNames, OnlyGuidsAndDnsNamesAreTenants) {
    const QString text = QString::fromUtf8(GetParam().text);
    EXPECT_EQ(IsTenantId(text), GetParam().tenant);
    if (GetParam().tenant) {
        EXPECT_EQ(CheckedTenantId(text), text);
    } else {
        EXPECT_THROW(CheckedTenantId(text), IdentityArgumentException);
    }
}

// Aliases such as "common" pass because they have the form of a one-label DNS name. The refused
// texts could change the address or the command line a tenant ends up in: a slash, question mark
// or hash would start another part of a URL, and a leading hyphen would look like an option.
// "%2e%2e" is refused as written, without decoding. The cases are named by index because
// GoogleTest allows only letters, digits and underscores in names, so a case put in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, TenantNames,
                         ::testing::Values(NameCase{"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee", true},
                                           NameCase{"72F988BF-86F1-41AF-91AB-2D7CD011DB47", true},
                                           NameCase{"contoso.onmicrosoft.com", true}, NameCase{"organizations", true},
                                           NameCase{"common", true}, NameCase{"a-b.c1.example", true},
                                           NameCase{"", false}, NameCase{"evil.example/x", false},
                                           NameCase{"x?y=1", false}, NameCase{"a#b", false}, NameCase{"-tenant", false},
                                           NameCase{"tenant-", false}, NameCase{"a b", false}, NameCase{"..", false},
                                           NameCase{"a..b", false}, NameCase{"%2e%2e", false}, NameCase{"a\nb", false},
                                           NameCase{"t\xC3\xA9nant", false}, NameCase{".example", false},
                                           NameCase{"--output", false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// Covers the two DNS limits, 63 characters for a label and 253 for the whole name.
TEST(IdentityNames, LongNamesAreRefused) {
    EXPECT_FALSE(IsTenantId(QString(64, u'a')));
    EXPECT_TRUE(IsTenantId(QString(63, u'a')));
    // Three labels of 63, one of 61 and three dots make 189 + 61 + 3 = 253. One more letter gives
    // a last label of 62, still within its own limit, so only the total of 254 can be the reason
    // for the refusal.
    QString long253 =
        QString(63, u'a') + u'.' + QString(63, u'b') + u'.' + QString(63, u'c') + u'.' + QString(61, u'd');
    EXPECT_EQ(long253.size(), 253);
    EXPECT_TRUE(IsTenantId(long253));
    EXPECT_FALSE(IsTenantId(long253 + u'e'));
}

// A scope is handed to the Azure CLI as an argument, so it must neither start like an option nor
// contain a blank or a semicolon. The double slash in the second scope has to stay allowed,
// because the resource's own address ends in a slash and "/.default" is added to it.
TEST(IdentityNames, ScopesForTheCommandLineCannotBecomeOptions) {
    EXPECT_TRUE(IsCliScope(QStringLiteral("https://management.azure.com/.default")));
    EXPECT_TRUE(IsCliScope(QStringLiteral("https://database.windows.net//.default")));
    EXPECT_FALSE(IsCliScope(QStringLiteral("--debug")));
    EXPECT_FALSE(IsCliScope(QStringLiteral("https://x/.default --tenant evil")));
    EXPECT_FALSE(IsCliScope(QStringLiteral("https://x/.default;rm")));
    EXPECT_FALSE(IsCliScope(QString()));
}

// A single closing slash is dropped, so both spellings give the same host, and a port is kept
// because the tests' own provider listens on one. Anything else beside the host is refused: a
// path, a query, a user name or a fragment, as are other schemes and a missing one.
TEST(IdentityNames, TheAuthorityHostIsHttpsAndAHostOnly) {
    EXPECT_EQ(CheckedAuthorityHost(QStringLiteral("https://login.microsoftonline.com/")),
              QUrl(QStringLiteral("https://login.microsoftonline.com")));
    EXPECT_EQ(CheckedAuthorityHost(QStringLiteral("https://127.0.0.1:4443")).port(), 4443);
    for (const char* refused : {"http://login.microsoftonline.com", "https://login.microsoftonline.com/tenant",
                                "https://login.microsoftonline.com?x=1", "https://user@login.microsoftonline.com",
                                "https://login.microsoftonline.com#f", "login.microsoftonline.com", "ftp://host", ""})
        EXPECT_THROW(CheckedAuthorityHost(QString::fromLatin1(refused)), IdentityArgumentException) << refused;
    EXPECT_THROW(CheckedClientId(QStringLiteral("not-a-guid")), IdentityArgumentException);
}

// The address is built without any request being sent, so the endpoint can do with a null third
// argument here.
TEST(TokenEndpoint, TheAuthorizeAddressAsksForACodeWithPkceAndOfflineAccess) {
    const TokenEndpoint endpoint(QStringLiteral("https://login.example"),
                                 QStringLiteral("04b07795-8ddb-461a-bbee-02f9e1bf7b46"), nullptr);
    const QUrl url = endpoint.AuthorizeUrl(QStringLiteral("organizations"),
                                           {QStringLiteral("https://management.azure.com/.default")},
                                           QStringLiteral("http://localhost:5000"), "st+ate", "challenge");
    EXPECT_EQ(url.host(), QStringLiteral("login.example"));
    EXPECT_EQ(url.path(), QStringLiteral("/organizations/oauth2/v2.0/authorize"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("client_id")),
              QStringLiteral("04b07795-8ddb-461a-bbee-02f9e1bf7b46"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
    // Asks for full decoding because the default form of queryItemValue may leave some characters
    // percent-encoded.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
              QStringLiteral("http://localhost:5000"));
    // The caller's scopes come first and the sign-in scopes after them, and offline_access is the
    // one that brings a refresh token. QUrlQuery does not read a plus sign as a blank, so the
    // blanks between scopes must be sent as %20 for this to match.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
              QStringLiteral("https://management.azure.com/.default openid profile offline_access"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), QStringLiteral("st+ate"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    // The tenant becomes a part of the path, so one that holds a slash and a question mark must be
    // refused before an address is made from it.
    EXPECT_THROW(endpoint.AuthorizeUrl(QStringLiteral("evil.example/x?"), {QStringLiteral("s")},
                                       QStringLiteral("http://localhost:1"), "s", "c"),
                 IdentityArgumentException);
}

// An expected value of nullopt means that the parser refuses the head altogether. That differs
// from a request that was read but has neither code nor state, as with the icon.
struct RedirectCase {
    const char* name;
    QByteArray head;
    std::optional<RedirectRequest> expected;
};

// Takes the code before the state and the error after both, whatever their order in the query. A
// parameter left at nullopt was absent from the request, which is not the same as present and
// empty.
RedirectRequest Answer(const char* path, std::optional<QString> code, std::optional<QString> state,
                       std::optional<QString> error = std::nullopt, std::optional<QString> description = std::nullopt) {
    return RedirectRequest{path, std::move(code), std::move(state), std::move(error), std::move(description)};
}

class RedirectRequests : public ::testing::TestWithParam<RedirectCase> {};

// Compares the whole result, so a case also fails when a field is set that should have stayed
// absent.
TEST_P(RedirectRequests, AreReadFromTheRequestHead) {
    EXPECT_EQ(RedirectRequestParser::Parse(GetParam().head), GetParam().expected);
}

// Values are form-decoded, so "%2F" gives a slash and a plus sign gives a blank. Names must match
// in full: session_state is ignored and does not count as a second state. A repeated code or state
// is refused, since either value could be the wrong one. The request line must be a GET with a
// path, single blanks and HTTP/1.0 or 1.1. The long cases go over their limits by little: a value
// of 8193 characters, and a head whose filler alone is 16384 bytes. The names become test names,
// so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, RedirectRequests,
    ::testing::Values(
        RedirectCase{"Code", "GET /?code=0.AX%2Fy&state=abc HTTP/1.1\r\nHost: localhost:5000\r\n",
                     Answer("/", QStringLiteral("0.AX/y"), QStringLiteral("abc"))},
        RedirectCase{"Error",
                     "GET /?error=access_denied&error_description=AADSTS65004%3A+User+declined.&state=s HTTP/1.1",
                     Answer("/", std::nullopt, QStringLiteral("s"), QStringLiteral("access_denied"),
                            QStringLiteral("AADSTS65004: User declined."))},
        RedirectCase{"Icon", "GET /favicon.ico HTTP/1.1\r\n", Answer("/favicon.ico", std::nullopt, std::nullopt)},
        RedirectCase{"OtherParameters", "GET /?session_state=x&code=c&state=s&x HTTP/1.0",
                     Answer("/", QStringLiteral("c"), QStringLiteral("s"))},
        RedirectCase{"Utf8", "GET /?state=%C3%A9 HTTP/1.1", Answer("/", std::nullopt, QStringLiteral("\u00e9"))},
        RedirectCase{"StateTwice", "GET /?state=a&state=b&code=c HTTP/1.1", std::nullopt},
        RedirectCase{"CodeTwice", "GET /?code=a&code=b HTTP/1.1", std::nullopt},
        RedirectCase{"Post", "POST /?code=c&state=s HTTP/1.1", std::nullopt},
        RedirectCase{"AbsoluteTarget", "GET http://evil/?code=c HTTP/1.1", std::nullopt},
        RedirectCase{"NoVersion", "GET /?code=c", std::nullopt},
        RedirectCase{"Http2", "GET /?code=c HTTP/2", std::nullopt},
        RedirectCase{"ControlInTarget", QByteArray("GET /?code=\x01 HTTP/1.1"), std::nullopt},
        RedirectCase{"ExtraBlank", "GET /?code=c  HTTP/1.1", std::nullopt},
        RedirectCase{"LongValue", "GET /?code=" + QByteArray(8 * 1024 + 1, 'x') + " HTTP/1.1", std::nullopt},
        RedirectCase{"LongHead", "GET / HTTP/1.1\r\nX: " + QByteArray(16 * 1024, 'x'), std::nullopt},
        RedirectCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Members the parser does not know, such as the array in "extra", must not make a good answer
// fail.
TEST(TokenResponseJson, ReadsASuccess) {
    const auto response = TokenResponseJson::ParseSuccess(
        R"({"token_type":"Bearer","scope":"s","expires_in":3599,"ext_expires_in":3599,"access_token":"eyJ0.a-b_c",
            "refresh_token":"0.AR","id_token":"h.p.s","client_info":"eyJ1aWQiOiJ1In0","extra":[1,2]})");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->AccessToken, QStringLiteral("eyJ0.a-b_c"));
    EXPECT_EQ(response->RefreshToken, QStringLiteral("0.AR"));
    EXPECT_EQ(response->ExpiresIn, 3599);
    EXPECT_EQ(response->IdToken, QStringLiteral("h.p.s"));
    EXPECT_EQ(response->Scope, QStringLiteral("s"));
}

// A token ends up in a request header, so blanks and line breaks in it are refused along with
// wrong types. One bad member spoils the whole answer: a damaged refresh token costs the good
// access token beside it. The long token is one character over MaxTokenLength, as its quotes are
// JSON and not part of it.
TEST(TokenResponseJson, RefusesWhatIsNotAUsableSuccess) {
    const QByteArray longToken = "\"" + QByteArray(TokenResponseJson::MaxTokenLength + 1, 'a') + "\"";
    for (const QByteArray& body : {
             QByteArray(R"({"expires_in":3599})"),                                        // no token
             QByteArray(R"({"access_token":"a","expires_in":"soon"})"),                   // not a number
             QByteArray(R"({"access_token":"a","expires_in":-1})"),                       // negative
             QByteArray(R"({"access_token":"a","expires_in":99999999999})"),              // beyond a year
             QByteArray(R"({"access_token":"a b","expires_in":1})"),                      // a blank
             QByteArray("{\"access_token\":\"a\\r\\nX-Evil: 1\",\"expires_in\":1}"),      // header injection
             QByteArray(R"({"access_token":1,"expires_in":1})"),                          // wrong type
             QByteArray(R"({"access_token":"a","expires_in":1,"refresh_token":"r\n"})"),  // bad refresh token
             QByteArray("{\"access_token\":" + longToken + ",\"expires_in\":1}"),         // too long
             QByteArray("[]"),
             QByteArray("null"),
             QByteArray("{"),
             QByteArray(),
         })
        EXPECT_FALSE(TokenResponseJson::ParseSuccess(body)) << body.left(80).constData();
    // A lifetime written as a string of digits is accepted, while "soon" above is not.
    EXPECT_EQ(TokenResponseJson::ParseSuccess(R"({"access_token":"a","expires_in":"3599"})")->ExpiresIn, 3599);
}

// An error is read after the request has already failed, so the parser must not fail as well. A
// body that is not JSON or has the wrong types gives an empty TokenError, and an overlong
// description is cut to MaxTextLength instead of refused.
TEST(TokenResponseJson, ReadsAnErrorLeniently) {
    EXPECT_EQ(TokenResponseJson::ParseError(R"({"error":"invalid_grant","error_description":"AADSTS70008: Expired."})"),
              (TokenError{QStringLiteral("invalid_grant"), QStringLiteral("AADSTS70008: Expired.")}));
    EXPECT_EQ(TokenResponseJson::ParseError("<html>Bad gateway</html>"), TokenError{});
    EXPECT_EQ(TokenResponseJson::ParseError(R"({"error":5})"), TokenError{});
    const TokenError cut =
        TokenResponseJson::ParseError("{\"error\":\"x\",\"error_description\":\"" + QByteArray(10000, 'd') + "\"}");
    EXPECT_EQ(cut.Description.size(), TokenResponseJson::MaxTextLength);
}

// Only the middle part of the ID token is JSON here. The signature is plain text, so the account
// has to be read without checking it.
TEST(TokenResponseJson, TheAccountComesFromTheClientInfoAndTheIdToken) {
    constexpr auto Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    TokenResponse response;
    response.IdToken = QString::fromLatin1(
        "eyJhbGciOiJub25lIn0." +
        QByteArray(R"({"preferred_username":"jane@contoso.example","tid":"t-2","oid":"o-1"})").toBase64(Url) + ".sig");
    // Without client info the home account id is made from the ID token, as oid, a dot and tid:
    // "o-1" and "t-2" give "o-1.t-2".
    EXPECT_EQ(
        TokenResponseJson::ParseAccount(response),
        (SignedInAccount{QStringLiteral("jane@contoso.example"), QStringLiteral("t-2"), QStringLiteral("o-1.t-2")}));
    // Once client info is there, its uid and utid take the place of those claims. The ID token has
    // not changed, so the new id can only come from the client info. This matters for a guest,
    // whose tid is not the home tenant.
    response.ClientInfo = QString::fromLatin1(QByteArray(R"({"uid":"u","utid":"home"})").toBase64(Url));
    EXPECT_EQ(TokenResponseJson::ParseAccount(response)->HomeAccountId, QStringLiteral("u.home"));
    // With neither source, or with both unreadable as below, there is no account, and the call
    // does not throw.
    EXPECT_FALSE(TokenResponseJson::ParseAccount(TokenResponse{}));
    response.IdToken = QStringLiteral("a.!!!.c");
    response.ClientInfo = QStringLiteral("not base64 json");
    EXPECT_FALSE(TokenResponseJson::ParseAccount(response));
}

// Compares the exact bytes, so the order of the members, the indent of two blanks and the closing
// line break are all part of the format.
TEST(AuthenticationRecordJson, IsWrittenInItsOwnOrderAndReadBackUnchanged) {
    const AuthenticationRecord record{QStringLiteral("jane@contoso.example"),
                                      QStringLiteral("login.microsoftonline.com"),
                                      QStringLiteral("o-1.t-1"),
                                      QStringLiteral("t-1"),
                                      QStringLiteral("04b07795-8ddb-461a-bbee-02f9e1bf7b46"),
                                      QStringLiteral("1.0")};
    const QByteArray text = AuthenticationRecordJson::Serialize(record);
    EXPECT_EQ(text, QByteArray("{\n"
                               "  \"username\": \"jane@contoso.example\",\n"
                               "  \"authority\": \"login.microsoftonline.com\",\n"
                               "  \"homeAccountId\": \"o-1.t-1\",\n"
                               "  \"tenantId\": \"t-1\",\n"
                               "  \"clientId\": \"04b07795-8ddb-461a-bbee-02f9e1bf7b46\",\n"
                               "  \"version\": \"1.0\"\n"
                               "}\n"));
    EXPECT_EQ(AuthenticationRecordJson::Deserialize(text), record);
    // Members may come in any order, unknown ones are skipped, and a missing one is read as an
    // empty string instead of being a failure.
    const AuthenticationRecord other =
        AuthenticationRecordJson::Deserialize(R"({"version":"1.0","tenantId":"t","username":"u","unknown":{"x":1}})");
    EXPECT_EQ(other.Username, QStringLiteral("u"));
    EXPECT_EQ(other.TenantId, QStringLiteral("t"));
    EXPECT_EQ(other.HomeAccountId, QString());
}

// Unlike the token parsers, this one throws. A member of the wrong type is a failure although a
// missing one is not. In the last text the only member is an unknown one, which would be skipped
// if it were short, so it is the size that gets it refused.
TEST(AuthenticationRecordJson, DamagedTextIsAFormatFailure) {
    for (const QByteArray& text :
         {QByteArray("{"), QByteArray(""), QByteArray("[]"), QByteArray("null"), QByteArray(R"({"username":5})"),
          QByteArray("{\"username\":\"" + QByteArray(5000, 'u') + "\"}"),
          QByteArray("{\"x\":\"" + QByteArray(70000, 'u') + "\"}")})
        EXPECT_THROW(AuthenticationRecordJson::Deserialize(text), AuthenticationRecordFormatException)
            << text.left(40).constData();
}

// The time zone is passed in, so the result does not depend on the machine the test runs on. The
// test needs the zone's data to be installed, which the first assertion checks.
TEST(AzureCliOutput, ReadsBothExpiryForms) {
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // The two members disagree on purpose. 1893553445 is 03:04:05 UTC, whereas the text read as
    // Berlin time would be 02:04:05 UTC, an hour earlier. The expected value shows that expires_on
    // wins.
    const auto exact = AzureCliOutput::Parse(R"({"accessToken":"eyJ0.x","expiresOn":"2030-01-02 03:04:05.000000",
        "expires_on":1893553445,"subscription":"s","tenant":"t","tokenType":"Bearer"})",
                                             berlin);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->Token, QStringLiteral("eyJ0.x"));
    EXPECT_EQ(exact->ExpiresOn, QDateTime::fromSecsSinceEpoch(1893553445, Qt::UTC));
    // Only the local form: 2030-01-02 03:04:05 in Berlin (UTC+1 in winter).
    const auto local =
        AzureCliOutput::Parse(R"({"accessToken":"eyJ0.x","expiresOn":"2030-01-02 03:04:05.123456"})", berlin);
    ASSERT_TRUE(local);
    // One hour is taken off for Berlin's winter time, and the fraction of a second is dropped.
    EXPECT_EQ(local->ExpiresOn, QDateTime(QDate(2030, 1, 2), QTime(2, 4, 5), Qt::UTC));
    // The seconds may also come as a string of digits.
    EXPECT_EQ(AzureCliOutput::Parse(R"({"accessToken":"a","expires_on":"1893553445"})")->ExpiresOn,
              QDateTime::fromSecsSinceEpoch(1893553445, Qt::UTC));
}

// A token without a readable expiry is of no use to a cache, so it counts as no token. When
// expires_on is present but unreadable, the good expiresOn beside it is not used in its place.
// Text ahead of the JSON, such as a warning, is not skipped either.
TEST(AzureCliOutput, RefusesWhatIsNotAToken) {
    for (const QByteArray& text : {
             QByteArray(R"({"expiresOn":"2030-01-02 03:04:05"})"),
             QByteArray(R"({"accessToken":"a"})"),
             QByteArray(R"({"accessToken":"a","expiresOn":"tomorrow"})"),
             QByteArray(R"({"accessToken":"a","expiresOn":"2030-01-02 03:04:05x"})"),
             QByteArray(R"({"accessToken":"a","expires_on":"soon","expiresOn":"2030-01-02 03:04:05"})"),
             QByteArray(R"({"accessToken":"a","expires_on":-5})"),
             QByteArray(R"({"accessToken":"a b","expires_on":1})"),
             QByteArray("WARNING: something\n{}"),
             QByteArray(AzureCliOutput::MaxBytes + 1, ' '),
         })
        EXPECT_FALSE(AzureCliOutput::Parse(text)) << text.left(60).constData();
}

// Damage anywhere gives no data at all, so one entry without its fields costs the whole cache and
// not just that entry. A different version number is refused in the same way, even though the
// lists beside it are well formed.
TEST(TokenCacheJson, RoundTripsAndRefusesDamage) {
    TokenCacheData data;
    const TokenOwner owner{QStringLiteral("login.example"), QStringLiteral("c"), QStringLiteral("o.t")};
    data.AccessTokens.push_back(
        {owner, QStringLiteral("t"), QStringLiteral("https://x/.default"), QStringLiteral("at"), 1893553445});
    data.RefreshTokens.push_back({owner, QStringLiteral("t"), QStringLiteral("rt")});
    EXPECT_EQ(TokenCacheJson::Deserialize(TokenCacheJson::Serialize(data)), data);
    for (const QByteArray& text :
         {QByteArray("{"), QByteArray("[]"), QByteArray(R"({"version":2,"accessTokens":[],"refreshTokens":[]})"),
          QByteArray(R"({"version":1,"accessTokens":[{}],"refreshTokens":[]})"),
          QByteArray(R"({"version":1,"accessTokens":[],"refreshTokens":{}})")})
        EXPECT_FALSE(TokenCacheJson::Deserialize(text)) << text.constData();
}

// Five scopes shrink to two: offline_access and openid are dropped, "B" and "b" become one in
// lower case, and the rest is sorted. Requests that differ only in these ways therefore find the
// same cached token.
TEST(TokenCache, ScopeKeysIgnoreCaseOrderAndTheSignInScopes) {
    EXPECT_EQ(ScopeKey({QStringLiteral("B"), QStringLiteral("offline_access"), QStringLiteral("a"),
                        QStringLiteral("openid"), QStringLiteral("b")}),
              QStringLiteral("a b"));
}

// The nullopt makes a cache without a store on disk. Both owners have the same host and client and
// differ only in the home account, so a hit for the other one would mean that the account is left
// out of the key.
TEST(TokenCache, InMemoryServesTokensByOwnerTenantAndScopeWhileGood) {
    TokenCache cache(std::nullopt);
    const TokenOwner owner{QStringLiteral("login.example"), QStringLiteral("c"), QStringLiteral("o.t")};
    const TokenOwner other{QStringLiteral("login.example"), QStringLiteral("c"), QStringLiteral("someone.else")};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    cache.Store(owner, QStringLiteral("T1"), {QStringLiteral("s")}, QStringLiteral("at-1"), now.addSecs(3600),
                QStringLiteral("rt-1"));
    // Stored under "T1" and "s" but looked up as "t1" and "S", which shows that case counts in
    // neither the tenant nor the scope.
    EXPECT_EQ(cache.FindAccessToken(owner, QStringLiteral("t1"), {QStringLiteral("S")}, now)->Secret,
              QStringLiteral("at-1"));
    // The time is passed in, so expiry can be tested without waiting: the token lasts 3600 seconds
    // and is looked up at 3601.
    EXPECT_FALSE(cache.FindAccessToken(owner, QStringLiteral("t1"), {QStringLiteral("s")}, now.addSecs(3601)));
    EXPECT_FALSE(cache.FindAccessToken(owner, QStringLiteral("t2"), {QStringLiteral("s")}, now));
    EXPECT_FALSE(cache.FindAccessToken(other, QStringLiteral("t1"), {QStringLiteral("s")}, now));
    // A tenant without a refresh token of its own uses the account's latest.
    EXPECT_EQ(cache.FindRefreshToken(owner, QStringLiteral("t2")), QStringLiteral("rt-1"));
    cache.Store(owner, QStringLiteral("t2"), {QStringLiteral("s")}, QStringLiteral("at-2"), now.addSecs(3600),
                QStringLiteral("rt-2"));
    // The newer rt-2 does not push out rt-1, because a tenant's own refresh token goes before the
    // account's latest one.
    EXPECT_EQ(cache.FindRefreshToken(owner, QStringLiteral("t1")), QStringLiteral("rt-1"));
    EXPECT_EQ(cache.FindRefreshToken(owner, QStringLiteral("t2")), QStringLiteral("rt-2"));
    // The fallback to the latest token stays within one account, so another owner gets nothing.
    EXPECT_FALSE(cache.FindRefreshToken(other, QStringLiteral("t1")));
    // The account is named by its home account id alone, and its tokens go in every tenant: the
    // refresh token is checked for t1 and the access token for t2.
    cache.RemoveAccount(QStringLiteral("o.t"));
    EXPECT_FALSE(cache.FindRefreshToken(owner, QStringLiteral("t1")));
    EXPECT_FALSE(cache.FindAccessToken(owner, QStringLiteral("t2"), {QStringLiteral("s")}, now));
}

}  // namespace
}  // namespace Vantrel::Platform::Identity
