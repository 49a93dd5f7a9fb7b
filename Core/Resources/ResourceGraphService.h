#pragma once
// Runs one Azure Resource Graph query in a tenant and returns every row of
// every page, signing its requests with a token from the given credential and
// sending them through the timing wrapper (one "Azure" line per page).

#include "Core/Http/HttpClient.h"
#include "Core/Identity/TokenCredential.h"
#include "Core/Resources/IResourceGraphService.h"
#include "Core/Resources/ResourceGraphJson.h"

#include <QString>

#include <memory>

namespace Vantrel::Core::Resources {

class ResourceGraphService final : public IResourceGraphService {
public:
    static constexpr const char* DefaultEndpoint = "https://management.azure.com";

    // `endpoint`: the Azure Resource Manager endpoint (https only, since the
    // requests carry a bearer token). `client`: absent means the HTTPS client
    // shared by every service of the process.
    explicit ResourceGraphService(std::shared_ptr<Identity::TokenCredential> credential,
                                  QString endpoint = QString::fromLatin1(DefaultEndpoint),
                                  std::shared_ptr<const Http::HttpClient> client = nullptr);

    // Rows of all pages in order, or a failure: a page that fails drops the
    // rows read before it. A page that hands back a skip token already asked
    // for stops the query with a failure instead of going round again.
    std::vector<nlohmann::ordered_json> Query(const QString& query, const std::optional<QString>& tenantId,
                                              std::stop_token stop) override;

    // One request, one page. A status other than 2xx raises
    // HttpRequestException carrying the status code with the message
    // "Resource Graph query failed (<status>): <error text>".
    ResourceGraphResponse GetPage(const ResourceGraphRequest& request, const QString& accessToken,
                                  std::stop_token stop) const;

    // The error text of a failed answer: "<code>: <message>" from its
    // "error" object (each its first line, cut to MaxErrorTextLength
    // characters, control characters made blanks), else the reason phrase
    // (the status code's standard one when the server sent none), else
    // "Unknown error".
    static QString ReadError(const Http::HttpResponse& response);
    static constexpr qsizetype MaxErrorTextLength = 4096;

    // The process-wide HTTPS client, made on first use with default settings.
    static std::shared_ptr<const Http::HttpClient> SharedClient();

private:
    std::shared_ptr<Identity::TokenCredential> credential_;
    std::shared_ptr<const Http::HttpClient> client_;
    QString endpoint_;
};

}  // namespace Vantrel::Core::Resources
