#pragma once
// Stand-ins for the services the connection layer reaches through
// interfaces: a token credential and a Resource Graph client that record
// what they were asked (the secret store in memory is the shared fixture).

#include "Core/Identity/TokenCredential.h"
#include "Core/Resources/IResourceGraphService.h"
#include "tests/support/fixtures/MemorySecretStore.h"

#include <QDateTime>

#include <mutex>
#include <vector>

namespace Vantrel::Testing::Sql {

class FakeCredential final : public Core::Identity::TokenCredential {
public:
    explicit FakeCredential(QString token = QStringLiteral("token-123")) : token_(std::move(token)) {}
    Core::Identity::AccessToken GetToken(const Core::Identity::TokenRequestContext& context, std::stop_token) override {
        std::lock_guard lock(mutex_);
        requests_.push_back(context);
        return {token_, QDateTime::currentDateTimeUtc().addSecs(3600)};
    }
    std::vector<Core::Identity::TokenRequestContext> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    std::mutex mutex_;
    QString token_;
    std::vector<Core::Identity::TokenRequestContext> requests_;
};

class FakeResourceGraph final : public Core::Resources::IResourceGraphService {
public:
    explicit FakeResourceGraph(std::vector<nlohmann::ordered_json> rows) : rows_(std::move(rows)) {}
    std::vector<nlohmann::ordered_json> Query(const QString& query, const std::optional<QString>& tenantId,
                                              std::stop_token) override {
        Queries.push_back(query);
        Tenants.push_back(tenantId);
        return rows_;
    }
    std::vector<QString> Queries;
    std::vector<std::optional<QString>> Tenants;

private:
    std::vector<nlohmann::ordered_json> rows_;
};

}  // namespace Vantrel::Testing::Sql
