/*
 * Runs an OAuth code sign-in with PKCE inside the peer's request handler. Handle routes a request
 * to Authorize, which stores a code with its challenge and redirect address, or to Token, which
 * checks a code or refresh token against what was stored and lets Issue build the answer. Handle
 * keeps lock_ for the whole request, so tests that call the setters and getters from other threads
 * see no half-finished one. Browser visits run on threads of their own and keep their results
 * under browserLock_, and BrowserVisits joins those threads before it gives the results.
 */
#include "tests/Identity/FakeEntra.h"

#include "Platform/Http/HttpClient.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrlQuery>

namespace Vantrel::Identity::Tests {
namespace {

using Testing::HttpsRequest;
using Testing::HttpsResponse;

// The padding must go: a SHA-256 hash of 32 bytes takes 44 characters with its equals sign and 43
// without, and Authorize expects 43.
constexpr auto Base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray Compact(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// Each refusal has status 400, invalid_client included, so callers must tell them apart by the
// error member.
HttpsResponse OAuthError(const QString& error, const QString& description) {
    return HttpsResponse::Json(
        400, Compact({{QStringLiteral("error"), error}, {QStringLiteral("error_description"), description}}));
}

bool IsAlias(const QString& tenant) {
    return tenant == QStringLiteral("organizations") || tenant == QStringLiteral("common");
}

}  // namespace

// A name that comes twice keeps its last value, and an item without an equals sign gets an empty
// one.
QMap<QString, QString> DecodeForm(const QByteArray& body) {
    QMap<QString, QString> form;
    for (const QByteArray& item : body.split('&')) {
        if (item.isEmpty())
            continue;
        // Only the first equals sign separates, so "a=b=c" gives the name "a" and the value "b=c".
        const qsizetype equals = item.indexOf('=');
        QByteArray name = equals < 0 ? item : item.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : item.mid(equals + 1);
        // Plus signs must turn into blanks before the percent decoding. The other way round,
        // "a%2Bb" would become "a+b" and then "a b".
        name.replace('+', ' ');
        value.replace('+', ' ');
        form.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return form;
}

// The handler uses the other members, which exist by the time peer_ starts because peer_ is
// declared last.
FakeEntra::FakeEntra() : peer_([this](const HttpsRequest& request) { return Handle(request); }) {
    peer_.TrustInThisProcess();
}

// The browser threads use this object and the peer, so they are joined while both still exist.
// Destroying a thread that is still joinable would end the process.
FakeEntra::~FakeEntra() { BrowserVisits(); }

QString FakeEntra::AuthorityHost() const { return peer_.Origin(); }

void FakeEntra::SetUser(const FakeUser& user) {
    std::lock_guard guard(lock_);
    user_ = user;
}

void FakeEntra::SetAccessTokenLifetime(int seconds) {
    std::lock_guard guard(lock_);
    lifetime_ = seconds;
}

void FakeEntra::SetAuthorizeAnswer(AuthorizeAnswer answer) {
    std::lock_guard guard(lock_);
    answer_ = answer;
}

// Tokens are marked and not erased. Those issued after this call start out unrevoked, so a new
// sign-in works again.
void FakeEntra::RevokeRefreshTokens() {
    std::lock_guard guard(lock_);
    for (auto it = refreshTokens_.begin(); it != refreshTokens_.end(); ++it)
        it.value() = true;
}

// An empty optional brings the normal answers back.
void FakeEntra::SetTokenEndpointOverride(std::optional<HttpsResponse> response) {
    std::lock_guard guard(lock_);
    tokenOverride_ = std::move(response);
}

QStringList FakeEntra::Problems() const {
    std::lock_guard guard(lock_);
    return problems_;
}

std::vector<TokenCall> FakeEntra::TokenCalls() const {
    std::lock_guard guard(lock_);
    return tokenCalls_;
}

int FakeEntra::AuthorizeCalls() const {
    std::lock_guard guard(lock_);
    return authorizeCalls_;
}

QStringList FakeEntra::IssuedAccessTokens() const {
    std::lock_guard guard(lock_);
    return accessTokens_;
}

// The caller must hold lock_. It is not recursive, so taking it here would deadlock under Handle.
void FakeEntra::Problem(const QString& text) { problems_.append(text); }

HttpsResponse FakeEntra::Handle(const HttpsRequest& request) {
    static const QRegularExpression route(QStringLiteral("^/([^/]+)/oauth2/v2\\.0/(authorize|token)$"));
    const QRegularExpressionMatch match = route.match(QString::fromLatin1(request.Path()));
    std::lock_guard guard(lock_);
    if (!match.hasMatch()) {
        Problem(QStringLiteral("request to an unknown address ") + QString::fromLatin1(request.Target));
        return HttpsResponse::Text(404, "not here");
    }
    if (match.captured(2) == QStringLiteral("authorize")) {
        // A wrong method is noted but the request is still answered, so one breach does not hide
        // what comes after it.
        if (request.Method != "GET")
            Problem(QStringLiteral("authorize by ") + QString::fromLatin1(request.Method));
        return Authorize(match.captured(1), request);
    }
    if (request.Method != "POST")
        Problem(QStringLiteral("token by ") + QString::fromLatin1(request.Method));
    return Token(match.captured(1), request);
}

// Breaches here are only noted and the sign-in goes on, while Token refuses a bad request with an
// OAuth error. Tests therefore have to look at Problems() to learn of them.
HttpsResponse FakeEntra::Authorize(const QString& tenant, const HttpsRequest& request) {
    ++authorizeCalls_;
    const auto query = [&](const char* name) { return request.Query(QString::fromLatin1(name)); };
    if (query("client_id") != QString::fromLatin1(ClientId))
        Problem(QStringLiteral("authorize: wrong client_id ") + query("client_id"));
    if (query("response_type") != QStringLiteral("code"))
        Problem(QStringLiteral("authorize: response_type ") + query("response_type"));
    if (query("code_challenge_method") != QStringLiteral("S256"))
        Problem(QStringLiteral("authorize: code_challenge_method ") + query("code_challenge_method"));
    if (query("code_challenge").size() != 43)
        Problem(QStringLiteral("authorize: code_challenge ") + query("code_challenge"));
    if (!query("scope").split(u' ').contains(QStringLiteral("offline_access")))
        Problem(QStringLiteral("authorize: no offline_access in ") + query("scope"));
    const QString redirect = query("redirect_uri");
    if (!QRegularExpression(QStringLiteral("^http://localhost:[0-9]+$")).match(redirect).hasMatch())
        Problem(QStringLiteral("authorize: redirect_uri ") + redirect);
    if (query("state").size() < 32)
        Problem(QStringLiteral("authorize: state ") + query("state"));
    if (!IsAlias(tenant) && tenant != user_.HomeTenant && !user_.GuestTenants.contains(tenant))
        Problem(QStringLiteral("authorize: unknown tenant ") + tenant);

    QUrlQuery back;
    QString state = query("state");
    // The code sent along with the wrong state is a real one that Token would accept, so only the
    // application's own check of the state can stop this sign-in.
    if (answer_ == AuthorizeAnswer::WrongState)
        state = QStringLiteral("not-the-state-that-was-sent-0123456789");
    // Without a redirect the application hears nothing, and the browser visit ends with an empty
    // Location.
    if (answer_ == AuthorizeAnswer::Nothing)
        return HttpsResponse::Text(200, "<html>The user walked away.</html>", "text/html");
    if (answer_ == AuthorizeAnswer::AccessDenied) {
        back.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        back.addQueryItem(QStringLiteral("error_description"), QStringLiteral("AADSTS65004: User declined."));
    } else {
        // Issue draws on the same counter: a first sign-in gives code-1, then at-2 with the tenant
        // appended, and rt-2.
        const QString code = QStringLiteral("code-") + QString::number(++counter_);
        codes_.insert(code, Code{query("code_challenge"), redirect, query("client_id")});
        back.addQueryItem(QStringLiteral("code"), code);
    }
    // The state goes back with an error too, so the application can match a refusal to its
    // sign-in.
    back.addQueryItem(QStringLiteral("state"), state);
    QUrl location(redirect);
    location.setQuery(back);
    return HttpsResponse::Redirect(302, location.toEncoded());
}

HttpsResponse FakeEntra::Token(const QString& tenant, const HttpsRequest& request) {
    const QMap<QString, QString> form = DecodeForm(request.Body);
    // Recorded before the override and the checks, so TokenCalls() also holds the requests that
    // are refused.
    tokenCalls_.push_back({tenant, form});
    if (request.Header("Content-Type") != "application/x-www-form-urlencoded")
        Problem(QStringLiteral("token: content type ") + QString::fromLatin1(request.Header("Content-Type")));
    if (tokenOverride_)
        return *tokenOverride_;
    if (form.value(QStringLiteral("client_id")) != QString::fromLatin1(ClientId))
        return OAuthError(QStringLiteral("invalid_client"), QStringLiteral("AADSTS700016: Unknown client."));
    // An alias means the home tenant. Tokens for a guest tenant are issued only when the path
    // names that tenant.
    const QString issuedIn = IsAlias(tenant) ? user_.HomeTenant : tenant;
    if (issuedIn != user_.HomeTenant && !user_.GuestTenants.contains(issuedIn))
        return OAuthError(QStringLiteral("invalid_grant"),
                          QStringLiteral("AADSTS50020: The user does not exist in tenant ") + tenant);

    const QString grant = form.value(QStringLiteral("grant_type"));
    if (grant == QStringLiteral("authorization_code")) {
        const auto found = codes_.find(form.value(QStringLiteral("code")));
        if (found == codes_.end() || found->Used)
            return OAuthError(QStringLiteral("invalid_grant"), QStringLiteral("AADSTS70008: The code is not valid."));
        // The code is spent before the redirect address and the verifier are checked, so after a
        // wrong verifier a second try with the right one fails as well.
        found->Used = true;
        if (form.value(QStringLiteral("redirect_uri")) != found->RedirectUri)
            return OAuthError(QStringLiteral("invalid_grant"),
                              QStringLiteral("AADSTS50011: The redirect URI does not match."));
        // Repeats the client's S256 step on the verifier, to compare it with the challenge that
        // Authorize stored.
        const QByteArray challenge =
            QCryptographicHash::hash(form.value(QStringLiteral("code_verifier")).toLatin1(), QCryptographicHash::Sha256)
                .toBase64(Base64Url);
        if (QString::fromLatin1(challenge) != found->Challenge)
            return OAuthError(QStringLiteral("invalid_grant"),
                              QStringLiteral("AADSTS501481: The code verifier does not match the challenge."));
        return Issue(issuedIn, form.value(QStringLiteral("scope")));
    }
    if (grant == QStringLiteral("refresh_token")) {
        const QString token = form.value(QStringLiteral("refresh_token"));
        // Unknown and revoked tokens get the same answer.
        if (!refreshTokens_.contains(token) || refreshTokens_.value(token))
            return OAuthError(QStringLiteral("invalid_grant"),
                              QStringLiteral("AADSTS700082: The refresh token has expired due to inactivity."));
        // A refresh token is not tied to a tenant: one from a home sign-in also gets tokens in a
        // guest tenant. It stays valid beside the new one.
        return Issue(issuedIn, form.value(QStringLiteral("scope")));
    }
    return OAuthError(QStringLiteral("unsupported_grant_type"), QStringLiteral("AADSTS70003: Unknown grant."));
}

// Needs lock_ held by the caller, since it changes the counter and both token lists. The scope is
// sent back as it was asked for.
HttpsResponse FakeEntra::Issue(const QString& tenant, const QString& scope) {
    const int n = ++counter_;
    const QString access = QStringLiteral("at-%1-%2").arg(n).arg(tenant);
    const QString refresh = QStringLiteral("rt-%1").arg(n);
    accessTokens_.append(access);
    refreshTokens_.insert(refresh, false);
    QJsonObject claims{{QStringLiteral("aud"), QString::fromLatin1(ClientId)},
                       {QStringLiteral("oid"), user_.ObjectId},
                       {QStringLiteral("preferred_username"), user_.Username}};
    // The tid claim names the tenant the token is for, while utid below names the user's home, so
    // the two differ for a guest tenant.
    if (user_.SayTenant)
        claims.insert(QStringLiteral("tid"), tenant);
    const QByteArray idToken = Compact({{QStringLiteral("alg"), QStringLiteral("none")}}).toBase64(Base64Url) + '.' +
                               Compact(claims).toBase64(Base64Url) + ".c2ln";
    const QJsonObject info{{QStringLiteral("uid"), user_.ObjectId},
                           {QStringLiteral("utid"), user_.SayTenant ? user_.HomeTenant : QString()}};
    return HttpsResponse::Json(
        200, Compact({{QStringLiteral("token_type"), QStringLiteral("Bearer")},
                      {QStringLiteral("scope"), scope},
                      {QStringLiteral("expires_in"), lifetime_},
                      {QStringLiteral("ext_expires_in"), lifetime_},
                      {QStringLiteral("access_token"), access},
                      {QStringLiteral("refresh_token"), refresh},
                      {QStringLiteral("id_token"), QString::fromLatin1(idToken)},
                      {QStringLiteral("client_info"), QString::fromLatin1(Compact(info).toBase64(Base64Url))}}));
}

// The opener keeps a pointer to this object and must not be called after it is gone.
Platform::Identity::UrlOpener FakeEntra::Browser() {
    return [this](const QUrl& url) {
        ++opened_;
        std::lock_guard guard(browserLock_);
        browsers_.emplace_back([this, url] {
            BrowserVisit visit;
            visit.Authorize = url;
            // An exception that left the thread function would end the process, so it becomes the
            // text of the page instead.
            try {
                const Platform::Http::HttpClient client(std::chrono::seconds(60));
                Platform::Http::HttpRequest authorize;
                authorize.Request.setUrl(url);
                // The redirect is not followed automatically, so that its Location can be recorded
                // before the second request goes to the application.
                authorize.Request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                               QNetworkRequest::ManualRedirectPolicy);
                const Platform::Http::HttpResponse signIn = client.Send(authorize, {});
                visit.Location = signIn.Header("Location");
                if (!visit.Location.isEmpty()) {
                    Platform::Http::HttpRequest back;
                    back.Request.setUrl(QUrl::fromEncoded(visit.Location));
                    const Platform::Http::HttpResponse page = client.Send(back, {});
                    visit.PageStatus = page.StatusCode;
                    visit.Page = page.Content;
                }
            } catch (const std::exception& e) {
                visit.Page = QByteArray("browser failed: ") + e.what();
            }
            // Visits are added as they finish, which may not be the order in which they were
            // opened.
            std::lock_guard inner(browserLock_);
            visits_.push_back(std::move(visit));
        });
    };
}

// The threads are moved out and joined without browserLock_, because each takes that lock to store
// its visit and joining under it would deadlock. The visits are kept, so a later call gives them
// again.
std::vector<BrowserVisit> FakeEntra::BrowserVisits() {
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(browserLock_);
        threads.swap(browsers_);
    }
    for (std::thread& thread : threads)
        thread.join();
    std::lock_guard guard(browserLock_);
    return visits_;
}

}  // namespace Vantrel::Identity::Tests
