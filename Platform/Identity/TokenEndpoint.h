#pragma once
// Entra ID's v2.0 endpoints of one authority host: the authorize address the
// browser is sent to, and the token endpoint that redeems a code or a
// refresh token. Requests go only to the configured host over HTTPS, the
// tenant is checked before it becomes part of an address, and an answer that
// redirects is refused rather than followed.

#include "Platform/Http/HttpClient.h"
#include "Platform/Identity/TokenResponse.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <stop_token>

namespace Vantrel::Platform::Identity {

class TokenEndpoint {
public:
    // `authorityHost` and `clientId` are checked (CheckedAuthorityHost,
    // CheckedClientId).
    TokenEndpoint(const QString& authorityHost, const QString& clientId,
                  std::shared_ptr<const Http::HttpClient> client);

    // The host's name as tokens are filed under: "login.microsoftonline.com",
    // with ":<port>" when the address names a port.
    QString Environment() const;
    const QString& ClientId() const { return clientId_; }

    // The browser's sign-in address for `tenant`, asking for `scopes` with
    // "openid profile offline_access".
    QUrl AuthorizeUrl(const QString& tenant, const QStringList& scopes, const QString& redirectUri,
                      const QByteArray& state, const QByteArray& codeChallenge) const;

    TokenResponse RedeemCode(const QString& tenant, const QString& code, const QString& redirectUri,
                             const QByteArray& codeVerifier, const QStringList& scopes, std::stop_token stop) const;
    TokenResponse Refresh(const QString& tenant, const QString& refreshToken, const QStringList& scopes,
                          std::stop_token stop) const;

    // The scopes sent: the caller's and the sign-in's own, blank-separated.
    static QString SignInScopes(const QStringList& scopes);

private:
    QUrl TenantUrl(const QString& tenant, const QString& leaf) const;
    TokenResponse Post(const QString& tenant, const QList<QPair<QString, QString>>& form, std::stop_token stop) const;

    QUrl host_;
    QString clientId_;
    std::shared_ptr<const Http::HttpClient> client_;
};

}  // namespace Vantrel::Platform::Identity
