#pragma once
// A loopback Entra ID for the sign-in tests, over HTTPS with a test CA: the
// v2.0 authorize and token endpoints of any tenant. It checks what a real
// one checks (client id, redirect address, PKCE verifier, codes used once,
// refresh tokens it issued and did not revoke, the user's tenants) and notes
// every breach in Problems(); it issues tokens per tenant. Browser() is a
// stand-in for the user's browser: it follows the authorize address and the
// redirect back to the application, as a browser would.

#include "Platform/Identity/UrlOpener.h"
#include "tests/support/https-peer/HttpsPeer.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace Vantrel::Identity::Tests {

struct FakeUser {
    QString Username = QStringLiteral("jane.doe@contoso.example");
    QString ObjectId = QStringLiteral("11111111-2222-3333-4444-555555555555");
    QString HomeTenant = QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
    // Tenants the user may get tokens in besides the home tenant.
    QStringList GuestTenants = {QStringLiteral("ffffffff-0000-1111-2222-333333333333")};
    // When false, tokens carry no "tid" claim and no client info tenant.
    bool SayTenant = true;
};

// One form the token endpoint received.
struct TokenCall {
    QString Tenant;  // from the path
    QMap<QString, QString> Form;
};

// What the browser stand-in saw at the end of a sign-in.
struct BrowserVisit {
    QUrl Authorize;
    QByteArray Location;  // where the provider sent it
    int PageStatus = 0;   // the application's answer
    QByteArray Page;
};

class FakeEntra {
public:
    enum class AuthorizeAnswer { Code, WrongState, AccessDenied, Nothing };

    FakeEntra();
    ~FakeEntra();

    static constexpr const char* ClientId = "04b07795-8ddb-461a-bbee-02f9e1bf7b46";

    // "https://127.0.0.1:<port>": the authority host to configure.
    QString AuthorityHost() const;
    Testing::HttpsPeer& Peer() { return peer_; }

    void SetUser(const FakeUser& user);
    void SetAccessTokenLifetime(int seconds);
    void SetAuthorizeAnswer(AuthorizeAnswer answer);
    void RevokeRefreshTokens();
    // The token endpoint answers every request with this response instead.
    void SetTokenEndpointOverride(std::optional<Testing::HttpsResponse> response);

    // Breaches of the protocol seen so far (empty when all was well).
    QStringList Problems() const;
    std::vector<TokenCall> TokenCalls() const;
    int AuthorizeCalls() const;
    // Every access token issued, in order.
    QStringList IssuedAccessTokens() const;

    // A stand-in for the user's browser (a UrlOpener). Each call follows the
    // address on a thread of its own and returns at once.
    Platform::Identity::UrlOpener Browser();
    // Waits for the browser threads and gives what they saw.
    std::vector<BrowserVisit> BrowserVisits();
    int BrowserOpened() const { return opened_.load(); }

private:
    Testing::HttpsResponse Handle(const Testing::HttpsRequest& request);
    Testing::HttpsResponse Authorize(const QString& tenant, const Testing::HttpsRequest& request);
    Testing::HttpsResponse Token(const QString& tenant, const Testing::HttpsRequest& request);
    Testing::HttpsResponse Issue(const QString& tenant, const QString& scope);
    void Problem(const QString& text);

    struct Code {
        QString Challenge;
        QString RedirectUri;
        QString ClientId;
        bool Used = false;
    };

    mutable std::mutex lock_;
    FakeUser user_;
    int lifetime_ = 3600;
    AuthorizeAnswer answer_ = AuthorizeAnswer::Code;
    std::optional<Testing::HttpsResponse> tokenOverride_;
    QMap<QString, Code> codes_;
    QMap<QString, bool> refreshTokens_;  // token -> revoked
    QStringList problems_;
    std::vector<TokenCall> tokenCalls_;
    QStringList accessTokens_;
    int authorizeCalls_ = 0;
    int counter_ = 0;

    std::atomic<int> opened_{0};
    std::mutex browserLock_;
    std::vector<std::thread> browsers_;
    std::vector<BrowserVisit> visits_;

    Testing::HttpsPeer peer_;  // last: stopped first
};

// Form-decodes an application/x-www-form-urlencoded body.
QMap<QString, QString> DecodeForm(const QByteArray& body);

}  // namespace Vantrel::Identity::Tests
