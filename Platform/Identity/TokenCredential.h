#pragma once
// A source of OAuth access tokens. The browser sign-in and the Azure CLI's
// login give the real ones; Core's DiagnosticCredential wraps any of them to
// time and log each request.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <stop_token>

namespace Vantrel::Platform::Identity {

// What a token is asked for: the scopes and, optionally, a tenant (empty:
// the account's home tenant).
struct TokenRequestContext {
    QStringList Scopes;
    QString TenantId;

    bool operator==(const TokenRequestContext&) const = default;
};

// An access token: its text and when it stops being valid (UTC).
struct AccessToken {
    QString Token;
    QDateTime ExpiresOn;

    bool operator==(const AccessToken&) const = default;
};

class TokenCredential {
public:
    virtual ~TokenCredential() = default;

    // Blocks until a token is had; honours `stop` promptly by raising
    // Vantrel::OperationCanceledException.
    virtual AccessToken GetToken(const TokenRequestContext& context, std::stop_token stop) = 0;

protected:
    TokenCredential() = default;
    TokenCredential(const TokenCredential&) = default;
    TokenCredential& operator=(const TokenCredential&) = default;
};

}  // namespace Vantrel::Platform::Identity
