#include "Core/Resources/ResourceGraphService.h"

#include "Core/Diagnostics/DiagnosticHttp.h"
#include "Platform/Http/HttpStatus.h"
#include "Platform/Identity/IdentityExceptions.h"
#include "Platform/Identity/IdentityNames.h"
#include "Platform/Identity/OutsideText.h"
#include "Platform/Identity/TokenResponse.h"

#include <QUrl>

#include <set>
#include <stdexcept>

namespace Vantrel::Core::Resources {
namespace {

// A text member of an error as one line of at most MaxErrorTextLength characters.
QString TextMember(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null())
        return {};
    if (!found->is_string())
        throw std::invalid_argument("not text");
    const std::string& text = found->get_ref<const std::string&>();
    return Platform::Identity::OutsideText::OneLine(QString::fromUtf8(text.data(), qsizetype(text.size())),
                                                    ResourceGraphService::MaxErrorTextLength);
}

}  // namespace

ResourceGraphService::ResourceGraphService(std::shared_ptr<Identity::TokenCredential> credential, QString endpoint,
                                           std::shared_ptr<const Http::HttpClient> client)
        : credential_(std::move(credential)), client_(client ? std::move(client) : SharedClient()) {
    if (!credential_)
        throw std::invalid_argument("A Resource Graph service needs a token credential.");
    while (endpoint.endsWith(u'/'))
        endpoint.chop(1);
    const QUrl url(endpoint, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty() || url.hasQuery() ||
        url.hasFragment() || !url.userInfo().isEmpty())
        throw Platform::Identity::IdentityArgumentException(
            QStringLiteral("The Azure Resource Manager endpoint must be an https address such as "
                           "https://management.azure.com."));
    endpoint_ = endpoint;
}

std::shared_ptr<const Http::HttpClient> ResourceGraphService::SharedClient() {
    static const auto client = std::make_shared<const Http::HttpClient>();
    return client;
}

std::vector<nlohmann::ordered_json> ResourceGraphService::Query(const QString& query,
                                                                const std::optional<QString>& tenantId,
                                                                std::stop_token stop) {
    QString tenant;
    if (tenantId && !tenantId->trimmed().isEmpty())
        tenant = Platform::Identity::CheckedTenantId(tenantId->trimmed());
    const Identity::AccessToken token =
        credential_->GetToken(Identity::TokenRequestContext{{endpoint_ + QStringLiteral("/.default")}, tenant}, stop);

    std::vector<nlohmann::ordered_json> rows;
    ResourceGraphRequest request;
    request.Query = query;
    std::set<QString> sent;  // skip tokens asked for so far
    for (;;) {
        ResourceGraphResponse page = GetPage(request, token.Token, stop);
        rows.insert(rows.end(), std::make_move_iterator(page.Data.begin()), std::make_move_iterator(page.Data.end()));
        if (!page.SkipToken || page.SkipToken->isEmpty())
            return rows;
        if (!sent.insert(*page.SkipToken).second)
            throw VantrelException(QStringLiteral(
                "Resource Graph sent the same page again, so the listing was stopped. Try again later."));
        request.Options.SkipToken = page.SkipToken;
    }
}

ResourceGraphResponse ResourceGraphService::GetPage(const ResourceGraphRequest& request, const QString& accessToken,
                                                    std::stop_token stop) const {
    // The token goes into a header: nothing but printable ASCII may.
    if (!Platform::Identity::IsTokenText(accessToken))
        throw Platform::Identity::AuthenticationFailedException(
            QStringLiteral("The sign-in gave an access token that cannot be sent. Sign in again."));
    Http::HttpRequest outgoing;
    outgoing.Method = "POST";
    outgoing.Request.setUrl(
        QUrl(endpoint_ + QStringLiteral("/providers/Microsoft.ResourceGraph/resources?api-version=2022-10-01")));
    outgoing.Request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    outgoing.Request.setRawHeader("Authorization", "Bearer " + accessToken.toLatin1());
    outgoing.Content = ResourceGraphJsonContext::Serialize(request);
    outgoing.MaxContentBytes = ResourceGraphJsonContext::MaxResponseBytes;
    const Http::HttpResponse response = Diagnostics::DiagnosticHttp::Send(*client_, outgoing, stop);
    if (!response.IsSuccessStatusCode())
        throw Http::HttpRequestException(QStringLiteral("Resource Graph query failed (") +
                                             QString::number(response.StatusCode) + QStringLiteral("): ") +
                                             ReadError(response),
                                         response.StatusCode);
    std::optional<ResourceGraphResponse> page = ResourceGraphJsonContext::DeserializeResponse(response.Content);
    if (!page)
        throw VantrelException(QStringLiteral("Resource Graph returned an empty response."));
    return std::move(*page);
}

QString ResourceGraphService::ReadError(const Http::HttpResponse& response) {
    if (response.Content.size() <= ResourceGraphJsonContext::MaxResponseBytes) {
        const nlohmann::json body =
            nlohmann::json::parse(response.Content.begin(), response.Content.end(), nullptr, false);
        if (!body.is_discarded() && body.is_object()) {
            const auto error = body.find("error");
            // An "error" that is not an object, or whose code or message is
            // not text, falls back to the reason phrase.
            if (error != body.end() && error->is_object()) {
                try {
                    return TextMember(*error, "code") + QStringLiteral(": ") + TextMember(*error, "message");
                } catch (const std::invalid_argument&) {}
            }
        }
    }
    QByteArray reason = response.ReasonPhrase.trimmed();
    if (reason.isEmpty())
        reason = Platform::Http::StandardReasonPhrase(response.StatusCode);
    return reason.isEmpty() ? QStringLiteral("Unknown error") : QString::fromUtf8(reason);
}

}  // namespace Vantrel::Core::Resources
