#include "Core/Identity/OsSecretStore.h"

#include "Core/VantrelPaths.h"

#include <QDir>

#include <nlohmann/json.hpp>

#include <memory>
#include <new>

namespace Vantrel::Core::Identity {
namespace {

// Every store object works on the same keyring item, so one lock for the
// process orders their read-modify-writes: two objects writing at once
// (SQL-login passwords and assistant keys) cannot lose each other's change.
std::mutex& ItemLock() {
    static std::mutex lock;
    return lock;
}

// Where the saved secrets live in the keyring.
Platform::Identity::SecureStorageSettings StorageSettings(const QString& folder) {
    Platform::Identity::SecureStorageSettings settings;
    settings.SchemaName = "com.vantrel.secrets";
    settings.Collection = "default";
    settings.Label = "Vantrel saved secrets";
    settings.Attributes = {{"Product", "Vantrel"}, {"Kind", "Saved secrets"}};
    settings.MarkerFile = QDir(folder).filePath(QStringLiteral("secrets.bin"));
    return settings;
}

}  // namespace

namespace SecretStoreJsonContext {

QByteArray Serialize(const OsSecretStore::SecretMap& map) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [name, secret] : map)
        object[name.toStdString()] = secret.toStdString();
    const std::string text = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

OsSecretStore::SecretMap Deserialize(const QByteArray& bytes) {
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::exception&) {
        throw SecretStoreException(QStringLiteral("The saved secrets are not valid JSON. Save them again."));
    }
    OsSecretStore::SecretMap map;
    if (parsed.is_null())
        return map;
    if (!parsed.is_object())
        throw SecretStoreException(QStringLiteral("The saved secrets are not a JSON object. Save them again."));
    for (const auto& [name, value] : parsed.items()) {
        if (!value.is_string())
            throw SecretStoreException(QStringLiteral("A saved secret is not a JSON string. Save it again."));
        map[QString::fromStdString(name)] = QString::fromStdString(value.get<std::string>());
    }
    return map;
}

}  // namespace SecretStoreJsonContext

OsSecretStore::OsSecretStore(std::optional<QString> folder) : folder_(std::move(folder)) {}

const OsSecretStore::Storage& OsSecretStore::GetStorage() {
    if (storageFailure_)
        std::rethrow_exception(storageFailure_);
    if (!storage_) {
        try {
            const QString folder = folder_ ? *folder_ : VantrelPaths::AppDataFolder();
            storage_ = Storage{std::make_shared<Platform::Identity::SecureStorage>(StorageSettings(folder))};
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            storageFailure_ = std::current_exception();
            throw;
        }
    }
    return *storage_;
}

OsSecretStore::SecretMap OsSecretStore::ReadAll() {
    const std::optional<QByteArray> text = GetStorage().item->Read();
    if (!text || text->isEmpty())
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(*text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw SecretStoreException(QStringLiteral("The saved secrets are not Base64 text. Save them again."));
    if (decoded.decoded.isEmpty())
        return {};
    return SecretStoreJsonContext::Deserialize(decoded.decoded);
}

void OsSecretStore::WriteAll(const SecretMap& map) {
    Platform::Identity::SecureStorage& item = *GetStorage().item;
    if (map.empty()) {
        item.Clear();
        return;
    }
    item.Write(SecretStoreJsonContext::Serialize(map).toBase64());
}

std::optional<QString> OsSecretStore::Get(const QString& name) {
    std::lock_guard guard(ItemLock());
    try {
        const SecretMap map = ReadAll();
        const auto found = map.find(name);
        if (found == map.end())
            return std::nullopt;
        return found->second;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return std::nullopt;
    }
}

void OsSecretStore::Set(const QString& name, const QString& secret) {
    std::lock_guard guard(ItemLock());
    try {
        SecretMap map = ReadAll();
        map[name] = secret;
        WriteAll(map);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const SecureStoreUnavailableException&) {
        throw;
    } catch (...) {
        throw SecureStoreUnavailableException();
    }
}

bool OsSecretStore::Remove(const QString& name) {
    std::lock_guard guard(ItemLock());
    try {
        SecretMap map = ReadAll();
        if (map.erase(name) == 0)
            return false;
        WriteAll(map);
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
}

}  // namespace Vantrel::Core::Identity
