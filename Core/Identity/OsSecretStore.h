#pragma once
// Named secrets in the Secret Service keyring (through libsecret): all of
// them together as one JSON object in one keyring item, never in a file.

#include "Core/Identity/ISecretStore.h"
#include "Core/Identity/SecureStoreUnavailableException.h"
#include "Platform/Identity/SecureStorage.h"

#include <QString>

#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace Vantrel::Core::Identity {

// The saved secrets cannot be read: the item is damaged. (When the keyring
// itself refuses or stays locked, or the marker file cannot be made, the
// keyring item raises Platform::Identity::SecureStorageException.)
// OsSecretStore turns both into its documented answers; they reach a log only
// as the inner failure of SecureStoreUnavailableException.
class SecretStoreException : public VantrelException {
public:
    explicit SecretStoreException(const QString& message) : VantrelException(message) {}
};

class OsSecretStore final : public ISecretStore {
public:
    // `folder` holds the "secrets.bin" marker file; absent: the data folder.
    // Nothing is created yet.
    explicit OsSecretStore(std::optional<QString> folder = std::nullopt);

    std::optional<QString> Get(const QString& name) override;
    void Set(const QString& name, const QString& secret) override;
    bool Remove(const QString& name) override;

    using SecretMap = std::map<QString, QString>;

private:
    struct Storage {
        // The keyring item; "secrets.bin" is touched after each write.
        std::shared_ptr<Platform::Identity::SecureStorage> item;
    };

    const Storage& GetStorage();
    SecretMap ReadAll();
    void WriteAll(const SecretMap& map);

    std::optional<QString> folder_;
    std::optional<Storage> storage_;
    std::exception_ptr storageFailure_;
};

// The JSON form of the name-to-secret map: one compact object of strings.
namespace SecretStoreJsonContext {
QByteArray Serialize(const OsSecretStore::SecretMap& map);
// Throws SecretStoreException when the bytes are not a JSON object of strings;
// a JSON null gives an empty map.
OsSecretStore::SecretMap Deserialize(const QByteArray& bytes);
}  // namespace SecretStoreJsonContext

}  // namespace Vantrel::Core::Identity
