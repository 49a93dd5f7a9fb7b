#pragma once
// Entra ID sign-in through the user's browser: the OAuth 2.0 authorization
// code flow with PKCE (S256) against the v2.0 endpoints, a loopback redirect
// on 127.0.0.1, and tokens kept in a token cache. Later token requests are
// served from the cache while a token has more than five minutes left, else
// with the refresh token in the tenant asked for, else (when allowed) by
// opening the browser again.

#include "Platform/Http/HttpClient.h"
#include "Platform/Identity/AuthenticationRecord.h"
#include "Platform/Identity/TokenCache.h"
#include "Platform/Identity/TokenCredential.h"
#include "Platform/Identity/TokenEndpoint.h"
#include "Platform/Identity/UrlOpener.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace Vantrel::Platform::Identity {

struct InteractiveBrowserCredentialOptions {
    static constexpr const char* DefaultAuthorityHost = "https://login.microsoftonline.com";
    static constexpr const char* DefaultTenantId = "organizations";
    // The public client id of Microsoft's developer sign-on, which the common
    // identity libraries use by default.
    static constexpr const char* DefaultClientId = "04b07795-8ddb-461a-bbee-02f9e1bf7b46";

    QString AuthorityHost = QString::fromLatin1(DefaultAuthorityHost);
    QString TenantId = QString::fromLatin1(DefaultTenantId);
    QString ClientId = QString::fromLatin1(DefaultClientId);
    // The remembered sign-in: its tokens are looked up in the cache.
    std::optional<AuthenticationRecord> Record;
    // When true, a token request that needs the user fails with
    // AuthenticationRequiredException instead of opening the browser.
    bool DisableAutomaticAuthentication = false;
    // The persistent token cache's name ("vantrel"); absent: tokens live in
    // this credential's memory only.
    std::optional<QString> TokenCacheName;
    // Tenants a token request may name besides the credential's own; "*"
    // allows any.
    QStringList AdditionallyAllowedTenants;
    // Opens the browser; absent: SystemBrowser().
    UrlOpener OpenUrl;
    // The HTTPS client for the token endpoint; absent: a client of its own.
    std::shared_ptr<const Http::HttpClient> Client;
};

class InteractiveBrowserCredential final : public TokenCredential {
public:
    // The authority host, client id and tenant are checked here.
    explicit InteractiveBrowserCredential(InteractiveBrowserCredentialOptions options);

    // Signs in through the browser for the context's scopes (in the
    // credential's tenant) and returns the record of who signed in; later
    // token requests use that account. A token cache that cannot be kept
    // raises AuthenticationFailedException with CachePersistenceException in
    // its chain.
    AuthenticationRecord Authenticate(const TokenRequestContext& context, std::stop_token stop);

    AccessToken GetToken(const TokenRequestContext& context, std::stop_token stop) override;

    // Tokens with less time left than this are not handed out from the cache.
    static constexpr std::chrono::minutes RefreshMargin{5};

private:
    struct Interactive {
        AuthenticationRecord record;
        AccessToken token;
    };

    QString TenantFor(const TokenRequestContext& context) const;
    std::optional<AuthenticationRecord> Account() const;
    std::optional<AccessToken> Silent(const AuthenticationRecord& account, const QString& tenant,
                                      const QStringList& scopes, std::stop_token stop);
    Interactive SignIn(const QString& tenant, const QStringList& scopes, std::stop_token stop);
    AccessToken Keep(const TokenOwner& owner, const QString& tenant, const QStringList& scopes,
                     const TokenResponse& response);

    InteractiveBrowserCredentialOptions options_;
    TokenEndpoint endpoint_;
    TokenCache cache_;
    mutable std::mutex lock_;
    std::optional<AuthenticationRecord> account_;  // under lock_
};

}  // namespace Vantrel::Platform::Identity
