#pragma once

#include <QString>

#include <optional>

namespace Vantrel::Core::Identity {

// Named secrets kept in the operating system's secret store. Names are
// opaque, compared ordinally and case-sensitively.
class ISecretStore {
public:
    virtual ~ISecretStore() = default;

    // The secret under `name`; nothing when there is none or the store
    // cannot be read.
    virtual std::optional<QString> Get(const QString& name) = 0;
    // Stores or replaces the secret under `name`; raises
    // SecureStoreUnavailableException when the store cannot be used.
    virtual void Set(const QString& name, const QString& secret) = 0;
    // True when there was a secret under `name` and it has been removed;
    // false when there was none or the store cannot be used.
    virtual bool Remove(const QString& name) = 0;

protected:
    ISecretStore() = default;
    ISecretStore(const ISecretStore&) = default;
    ISecretStore& operator=(const ISecretStore&) = default;
};

}  // namespace Vantrel::Core::Identity
