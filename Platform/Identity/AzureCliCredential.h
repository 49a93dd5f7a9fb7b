#pragma once
// Tokens from the Azure CLI's current login: runs
//   az account get-access-token --scope <scope> [--tenant <tenant>] --output json
// directly (no shell), for at most the process time-out, and reads the token
// and its expiry from what it prints.

#include "Platform/Identity/TokenCredential.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <optional>

namespace Vantrel::Platform::Identity {

struct AzureCliCredentialOptions {
    // How long az may take for one token.
    std::chrono::milliseconds ProcessTimeout{std::chrono::seconds(60)};
    // The tenant used when a request names none; empty: az's own.
    QString TenantId;
    // The program, found on PATH.
    QString Program = QStringLiteral("az");
};

class AzureCliCredential final : public TokenCredential {
public:
    explicit AzureCliCredential(AzureCliCredentialOptions options = {});

    // One scope only (az takes one). Failures: IdentityArgumentException for
    // a scope or tenant that may not reach the command line;
    // CredentialUnavailableException when az is missing or not logged in;
    // AuthenticationFailedException when it fails otherwise, answers what
    // cannot be read, or runs past the time-out (it is then ended).
    AccessToken GetToken(const TokenRequestContext& context, std::stop_token stop) override;

    // The arguments given to az for one request.
    static QStringList Arguments(const QString& scope, const QString& tenant);

private:
    AzureCliCredentialOptions options_;
};

namespace AzureCliOutput {

constexpr qsizetype MaxBytes = 1024 * 1024;

// Reads az's JSON answer: "accessToken", and the expiry from "expires_on"
// (seconds since 1970, a number or text) when present, else from "expiresOn"
// ("yyyy-MM-dd HH:mm:ss" with optional fraction, in `localZone`). Nothing
// when the answer is not such an object, the token is not printable ASCII, or
// a limit is passed.
std::optional<AccessToken> Parse(const QByteArray& output, const QTimeZone& localZone = QTimeZone::systemTimeZone());

}  // namespace AzureCliOutput

}  // namespace Vantrel::Platform::Identity
