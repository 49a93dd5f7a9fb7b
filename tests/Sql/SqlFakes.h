#pragma once
// Stand-ins for the services the connection layer reaches through
// interfaces: a secret store in memory, a token credential and a Resource
// Graph client that record what they were asked.

#include "Core/Identity/ISecretStore.h"
#include "Core/Identity/SecureStoreUnavailableException.h"
#include "Core/Identity/TokenCredential.h"
#include "Core/Resources/IResourceGraphService.h"

#include <QDateTime>

#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace Vantrel::Testing::Sql {

class MemorySecretStore final : public Core::Identity::ISecretStore {
public:
    std::optional<QString> Get(const QString& name) override {
        std::lock_guard lock(mutex_);
        if (locked_)
            return std::nullopt;
        auto found = secrets_.find(name);
        return found == secrets_.end() ? std::nullopt : std::optional(found->second);
    }
    void Set(const QString& name, const QString& secret) override {
        std::lock_guard lock(mutex_);
        if (locked_) {
            try {
                throw std::runtime_error("The keyring is locked.");
            } catch (...) {
                throw Core::Identity::SecureStoreUnavailableException();
            }
        }
        secrets_[name] = secret;
    }
    bool Remove(const QString& name) override {
        std::lock_guard lock(mutex_);
        return !locked_ && secrets_.erase(name) > 0;
    }
    // A locked store: reads give nothing, writes fail.
    void Lock(bool locked) {
        std::lock_guard lock(mutex_);
        locked_ = locked;
    }
    std::map<QString, QString> Secrets() {
        std::lock_guard lock(mutex_);
        return secrets_;
    }

private:
    std::mutex mutex_;
    std::map<QString, QString> secrets_;
    bool locked_ = false;
};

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
