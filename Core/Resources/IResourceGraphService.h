#pragma once
// Azure Resource Graph queries as their callers see them. ResourceGraphService
// is the real one; tests may use their own.

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>
#include <stop_token>
#include <vector>

namespace Vantrel::Core::Resources {

class IResourceGraphService {
public:
    virtual ~IResourceGraphService() = default;

    // Runs `query` in tenant `tenantId` (none: the credential's own tenant)
    // and returns the rows of every result page, in order.
    virtual std::vector<nlohmann::ordered_json> Query(const QString& query, const std::optional<QString>& tenantId,
                                                      std::stop_token stop) = 0;

protected:
    IResourceGraphService() = default;
    IResourceGraphService(const IResourceGraphService&) = default;
    IResourceGraphService& operator=(const IResourceGraphService&) = default;
};

}  // namespace Vantrel::Core::Resources
