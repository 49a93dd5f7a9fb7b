#pragma once
// What Entra ID's token endpoint answers, read with every length bounded:
// the tokens of a success, the error of a refusal, and who signed in (from
// the ID token's claims and the client info).

#include <QByteArray>
#include <QString>

#include <optional>

namespace Vantrel::Platform::Identity {

struct TokenResponse {
    QString AccessToken;
    QString RefreshToken;  // empty when none was given
    qint64 ExpiresIn = 0;  // seconds from now
    QString IdToken;       // empty when none was given
    QString ClientInfo;    // empty when none was given
    QString Scope;

    bool operator==(const TokenResponse&) const = default;
};

struct TokenError {
    QString Error;        // e.g. "invalid_grant"; empty when the body held none
    QString Description;  // Entra ID's explanation, bounded

    bool operator==(const TokenError&) const = default;
};

// Who signed in, as the ID token and the client info tell.
struct SignedInAccount {
    QString Username;       // "preferred_username"
    QString TenantId;       // "tid"
    QString HomeAccountId;  // "<uid>.<utid>" from the client info, else "<oid>.<tid>"

    bool operator==(const SignedInAccount&) const = default;
};

namespace TokenResponseJson {

constexpr qsizetype MaxBodyBytes = 1024 * 1024;
constexpr qsizetype MaxTokenLength = 128 * 1024;
constexpr qsizetype MaxTextLength = 4096;
constexpr qint64 MaxExpiresIn = 366LL * 24 * 3600;

// A success body: "access_token" (required, printable ASCII without blanks),
// "expires_in" (a number, or a number in text, 0 to a year), and the optional
// "refresh_token", "id_token", "client_info" and "scope". Nothing when the
// body is not such an answer.
std::optional<TokenResponse> ParseSuccess(const QByteArray& body);
// An error body ("error", "error_description"); empty texts when the body is
// not JSON or holds neither. The description is cut to MaxTextLength.
TokenError ParseError(const QByteArray& body);
// The account of a success: nothing when neither the ID token nor the client
// info says who it is. The ID token came straight from the token endpoint
// over TLS, so its claims are read without checking its signature.
std::optional<SignedInAccount> ParseAccount(const TokenResponse& response);

}  // namespace TokenResponseJson

// Printable ASCII without blanks: safe in an Authorization header or a form.
bool IsTokenText(const QString& text);

}  // namespace Vantrel::Platform::Identity
