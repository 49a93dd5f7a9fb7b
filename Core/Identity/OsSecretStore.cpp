#include "Core/Identity/OsSecretStore.h"

#include "Core/CHandle.h"
#include "Core/VantrelPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// GLib names a struct member "signals", which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

const SecretSchema& Schema() {
    static const SecretSchema schema = {
        "com.vantrel.secrets",
        SECRET_SCHEMA_NONE,
        {
            {"Product", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"Kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    return schema;
}

constexpr const char* Collection = "default";
constexpr const char* Label = "Vantrel saved secrets";
constexpr const char* ProductKey = "Product";
constexpr const char* ProductValue = "Vantrel";
constexpr const char* KindKey = "Kind";
constexpr const char* KindValue = "Saved secrets";

void FreeItems(GList* items) { g_list_free_full(items, g_object_unref); }

using Error = CHandle<GError, g_error_free>;
using Attributes = CHandle<GHashTable, g_hash_table_unref>;
using Items = CHandle<GList, FreeItems>;
using Value = CHandle<SecretValue, secret_value_unref>;

[[noreturn]] void ThrowFrom(const Error& error, const char* doing) {
    QString text = QStringLiteral("The Secret Service cannot ") + QString::fromUtf8(doing);
    if (error) {
        text += QStringLiteral(": ");
        text += error->message ? QString::fromUtf8(error->message) : QStringLiteral("no reason given");
    }
    text += QStringLiteral(". Unlock the keyring and try again.");
    throw SecretStoreException(text);
}

// The item's secret text, or nothing when there is no item. A locked item
// that stays locked (the unlock prompt was dismissed or could not be shown)
// is a failure, not "no item": otherwise a following write would replace
// every saved secret with the one being set.
std::optional<QByteArray> LookUp() {
    const Attributes attributes(
        secret_attributes_build(&Schema(), ProductKey, ProductValue, KindKey, KindValue, nullptr));
    GError* failure = nullptr;
    const Items items(secret_service_search_sync(
        nullptr, &Schema(), attributes.get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr, &failure));
    const Error error(failure);
    if (error)
        ThrowFrom(error, "read the saved secrets");
    if (!items)
        return std::nullopt;
    auto* item = static_cast<SecretItem*>(items->data);
    if (secret_item_get_locked(item))
        throw SecretStoreException(
            QStringLiteral("The keyring that holds the saved secrets is locked. Unlock it and try again."));
    const Value value(secret_item_get_secret(item));
    if (!value)
        throw SecretStoreException(
            QStringLiteral("The keyring did not give out the saved secrets. Unlock it and try again."));
    const gchar* text = secret_value_get_text(value.get());
    if (!text)
        throw SecretStoreException(QStringLiteral("The saved secrets are not text. Save them again."));
    return QByteArray(text);
}

void Store(const QByteArray& text) {
    GError* failure = nullptr;
    const gboolean stored = secret_password_store_sync(&Schema(), Collection, Label, text.constData(), nullptr,
                                                       &failure, ProductKey, ProductValue, KindKey, KindValue, nullptr);
    const Error error(failure);
    if (error || !stored)
        ThrowFrom(error, "save the secrets");
}

void Clear() {
    GError* failure = nullptr;
    secret_password_clear_sync(&Schema(), nullptr, &failure, ProductKey, ProductValue, KindKey, KindValue, nullptr);
    const Error error(failure);
    if (error)
        ThrowFrom(error, "clear the saved secrets");
}

[[noreturn]] void ThrowFileError(const char* doing, const QString& path) {
    throw SecretStoreException(QStringLiteral("Vantrel cannot ") + QString::fromUtf8(doing) + u' ' + path +
                               QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)) +
                               QStringLiteral(". Check the folder's permissions."));
}

void TouchMarker(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        ThrowFileError("create the folder", folder);
    FileDescriptor file(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (!file.IsOpen())
        ThrowFileError("create", path);
    if (::futimens(file.Get(), nullptr) != 0)
        ThrowFileError("touch", path);
}

void DeleteMarker(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        ThrowFileError("delete", path);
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
            storage_ = Storage{QDir(folder).filePath(QStringLiteral("secrets.bin"))};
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
    GetStorage();
    const std::optional<QByteArray> text = LookUp();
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
    const Storage& storage = GetStorage();
    if (map.empty()) {
        Clear();
        DeleteMarker(storage.markerFile);
        return;
    }
    Store(SecretStoreJsonContext::Serialize(map).toBase64());
    TouchMarker(storage.markerFile);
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
