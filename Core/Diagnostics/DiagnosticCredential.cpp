#include "Core/Diagnostics/DiagnosticCredential.h"

#include "Core/Diagnostics/DiagnosticLog.h"
#include "Core/Diagnostics/Elapsed.h"
#include "Core/OperationCanceledException.h"

#include <stdexcept>

namespace Vantrel::Core::Diagnostics {

DiagnosticCredential::DiagnosticCredential(std::shared_ptr<Identity::TokenCredential> inner, QString name)
        : inner_(std::move(inner)), name_(std::move(name)) {
    if (!inner_)
        throw std::invalid_argument("A diagnostic credential needs a credential to wrap.");
}

Identity::AccessToken DiagnosticCredential::GetToken(const Identity::TokenRequestContext& context,
                                                     std::stop_token stop) {
    const auto start = std::chrono::steady_clock::now();
    try {
        Identity::AccessToken token = inner_->GetToken(context, stop);
        DiagnosticLog::Write(QStringLiteral("Token"), Got(start, context, token));
        return token;
    } catch (const OperationCanceledException&) {
        throw;
    } catch (...) {
        DiagnosticLog::Error(QStringLiteral("Token"),
                             QStringLiteral("A token for ") + Describe(context) + QStringLiteral(" with ") + name_,
                             std::current_exception());
        throw;
    }
}

QString DiagnosticCredential::Got(std::chrono::steady_clock::time_point start,
                                  const Identity::TokenRequestContext& context,
                                  const Identity::AccessToken& token) const {
    const QTime until = token.ExpiresOn.toUTC().time();
    return QStringLiteral("Got a token for ") + Describe(context) + QStringLiteral(" with ") + name_ +
           QStringLiteral(" in ") + detail::ElapsedMilliseconds(start) + QStringLiteral(" ms, good until ") +
           QString::asprintf("%02d:%02d:%02d", until.hour(), until.minute(), until.second()) + QStringLiteral(" UTC");
}

QString DiagnosticCredential::Describe(const Identity::TokenRequestContext& context) {
    const QString tenant = context.TenantId.trimmed().isEmpty() ? QStringLiteral("the home tenant")
                                                                : QStringLiteral("tenant ") + context.TenantId;
    return context.Scopes.join(u' ') + QStringLiteral(" in ") + tenant;
}

}  // namespace Vantrel::Core::Diagnostics
