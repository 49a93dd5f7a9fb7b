#include "Platform/Identity/TokenEndpoint.h"

#include "Platform/Identity/IdentityExceptions.h"
#include "Platform/Identity/IdentityNames.h"
#include "Platform/Identity/OutsideText.h"

#include <QNetworkRequest>
#include <QUrlQuery>

#include <algorithm>
#include <array>

namespace Vantrel::Platform::Identity {
namespace {

constexpr std::array<const char*, 4> UserMustAct{"invalid_grant", "interaction_required", "consent_required",
                                                 "login_required"};

QByteArray FormEncode(const QList<QPair<QString, QString>>& form) {
    QByteArray body;
    for (const auto& [name, value] : form) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

// Entra ID's explanation inside a failure: its error and the first line of
// its description.
QString Explained(const TokenError& error) {
    const QString text = OutsideText::OneLine(error.Description);
    const QString code = OutsideText::OneLine(error.Error, 100);
    if (code.isEmpty())
        return text;
    return text.isEmpty() ? code : code + QStringLiteral(": ") + text;
}

}  // namespace

TokenEndpoint::TokenEndpoint(const QString& authorityHost, const QString& clientId,
                             std::shared_ptr<const Http::HttpClient> client)
        : host_(CheckedAuthorityHost(authorityHost)), clientId_(CheckedClientId(clientId)), client_(std::move(client)) {
    if (!client_)
        client_ = std::make_shared<const Http::HttpClient>();
}

QString TokenEndpoint::Environment() const { return host_.authority(QUrl::FullyEncoded); }

QString TokenEndpoint::SignInScopes(const QStringList& scopes) {
    QStringList all = scopes;
    for (const QString& own : {QStringLiteral("openid"), QStringLiteral("profile"), QStringLiteral("offline_access")}) {
        if (!all.contains(own, Qt::CaseInsensitive))
            all.append(own);
    }
    return all.join(u' ');
}

QUrl TokenEndpoint::TenantUrl(const QString& tenant, const QString& leaf) const {
    QUrl url = host_;
    url.setPath(u'/' + CheckedTenantId(tenant) + QStringLiteral("/oauth2/v2.0/") + leaf);
    return url;
}

QUrl TokenEndpoint::AuthorizeUrl(const QString& tenant, const QStringList& scopes, const QString& redirectUri,
                                 const QByteArray& state, const QByteArray& codeChallenge) const {
    QUrl url = TenantUrl(tenant, QStringLiteral("authorize"));
    QUrlQuery query;
    const QList<QPair<QString, QString>> items{
        {QStringLiteral("client_id"), clientId_},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("response_mode"), QStringLiteral("query")},
        {QStringLiteral("scope"), SignInScopes(scopes)},
        {QStringLiteral("state"), QString::fromLatin1(state)},
        {QStringLiteral("code_challenge"), QString::fromLatin1(codeChallenge)},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("prompt"), QStringLiteral("select_account")},
        {QStringLiteral("client_info"), QStringLiteral("1")},
    };
    url.setQuery(QString::fromLatin1(FormEncode(items)));
    return url;
}

TokenResponse TokenEndpoint::RedeemCode(const QString& tenant, const QString& code, const QString& redirectUri,
                                        const QByteArray& codeVerifier, const QStringList& scopes,
                                        std::stop_token stop) const {
    return Post(tenant,
                {{QStringLiteral("client_id"), clientId_},
                 {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                 {QStringLiteral("code"), code},
                 {QStringLiteral("redirect_uri"), redirectUri},
                 {QStringLiteral("code_verifier"), QString::fromLatin1(codeVerifier)},
                 {QStringLiteral("scope"), SignInScopes(scopes)},
                 {QStringLiteral("client_info"), QStringLiteral("1")}},
                stop);
}

TokenResponse TokenEndpoint::Refresh(const QString& tenant, const QString& refreshToken, const QStringList& scopes,
                                     std::stop_token stop) const {
    return Post(tenant,
                {{QStringLiteral("client_id"), clientId_},
                 {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                 {QStringLiteral("refresh_token"), refreshToken},
                 {QStringLiteral("scope"), SignInScopes(scopes)},
                 {QStringLiteral("client_info"), QStringLiteral("1")}},
                stop);
}

TokenResponse TokenEndpoint::Post(const QString& tenant, const QList<QPair<QString, QString>>& form,
                                  std::stop_token stop) const {
    Http::HttpRequest request;
    request.Method = "POST";
    request.Request.setUrl(TenantUrl(tenant, QStringLiteral("token")));
    // The token endpoint is the configured one: an answer that points
    // elsewhere is refused, never followed with the code or refresh token.
    request.Request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.Request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    request.Request.setRawHeader("Accept", "application/json");
    request.Content = FormEncode(form);
    request.MaxContentBytes = TokenResponseJson::MaxBodyBytes;
    const Http::HttpResponse response = client_->Send(request, stop);

    if (response.IsSuccessStatusCode()) {
        if (std::optional<TokenResponse> tokens = TokenResponseJson::ParseSuccess(response.Content))
            return *tokens;
        throw AuthenticationFailedException(
            QStringLiteral("Entra ID's token answer could not be read. Try again; if it keeps failing, sign in "
                           "again."));
    }
    const QString status = QString::number(response.StatusCode);
    if (response.StatusCode >= 300 && response.StatusCode < 400)
        throw AuthenticationFailedException(QStringLiteral("The token endpoint answered with a redirect (") + status +
                                            QStringLiteral("), which sign-in does not follow. Check the authority "
                                                           "host setting."));
    const TokenError error = TokenResponseJson::ParseError(response.Content);
    const QString explained = Explained(error);
    const QString message = QStringLiteral("Entra ID refused the token request (") + status +
                            (explained.isEmpty() ? QString() : QStringLiteral(", ") + explained) +
                            QStringLiteral("). Sign in again, or check the tenant and try again.");
    if (std::find(UserMustAct.begin(), UserMustAct.end(), error.Error.toStdString()) != UserMustAct.end())
        throw TokenRefusedException(message, error.Error);
    throw AuthenticationFailedException(message);
}

}  // namespace Vantrel::Platform::Identity
