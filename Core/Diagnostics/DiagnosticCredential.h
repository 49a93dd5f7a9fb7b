#pragma once
// A token credential that forwards to another one and writes one "Token"
// line per request: what was asked for, by which sign-in, how long it took and
// until when the token is good. The token itself is never written.

#include "Core/Identity/TokenCredential.h"

#include <QString>

#include <chrono>
#include <memory>

namespace Vantrel::Core::Diagnostics {

class DiagnosticCredential final : public Identity::TokenCredential {
public:
    // `name` is how log lines call the inner credential, e.g. "az login".
    DiagnosticCredential(std::shared_ptr<Identity::TokenCredential> inner, QString name);

    // The inner credential's token, unchanged. A failure other than a
    // cancellation is logged and passed on unchanged.
    Identity::AccessToken GetToken(const Identity::TokenRequestContext& context, std::stop_token stop) override;

    const QString& Name() const { return name_; }

    // "Got a token for <scopes> in <tenant> with <name> in <n> ms, good until HH:mm:ss UTC".
    QString Got(std::chrono::steady_clock::time_point start, const Identity::TokenRequestContext& context,
                const Identity::AccessToken& token) const;
    // The scopes joined with blanks, " in ", then "the home tenant" or "tenant <id>".
    static QString Describe(const Identity::TokenRequestContext& context);

private:
    std::shared_ptr<Identity::TokenCredential> inner_;
    QString name_;
};

}  // namespace Vantrel::Core::Diagnostics
