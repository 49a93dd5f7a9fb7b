/*
 * Keeps one text in the keyring through libsecret's blocking calls. The settings given to the
 * constructor supply both the schema and the attributes that each Read, Write and Clear uses to
 * find the item. Failures from GLib, which come as a GError, and from the marker file, which come
 * through errno, all leave as SecureStorageException. These methods take no lock themselves; a
 * caller that reads, changes and writes back holds ItemLock around the whole sequence.
 */
#include "Platform/Identity/SecureStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// GLib names a struct member "signals", which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

namespace Vantrel::Platform::Identity {

// Defined here so that the header does not need libsecret's.
struct SecureStorage::Schema {
    SecretSchema schema{};
};

namespace {

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

struct ItemListFree {
    // Frees the list nodes and drops the reference held on each item.
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};

struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

struct FileDescriptor {
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int fd;
};

[[noreturn]] void ThrowFrom(const Error& error, const char* doing) {
    QString text = QStringLiteral("The Secret Service cannot ") + QString::fromUtf8(doing);
    if (error) {
        text += QStringLiteral(": ");
        text += error->message ? QString::fromUtf8(error->message) : QStringLiteral("no reason given");
    }
    text += QStringLiteral(". Unlock the keyring and try again.");
    throw SecureStorageException(text);
}

// Reads errno, so it must directly follow the call that failed.
[[noreturn]] void ThrowFileError(const char* doing, const QString& path) {
    throw SecureStorageException(QStringLiteral("Vantrel cannot ") + QString::fromUtf8(doing) + u' ' + path +
                                 QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)) +
                                 QStringLiteral(". Check the folder's permissions."));
}

void TouchMarker(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        ThrowFileError("create the folder", folder);
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (file.fd < 0)
        ThrowFileError("create", path);
    // Opening an existing file leaves its times alone, so they are set to now here.
    if (::futimens(file.fd, nullptr) != 0)
        ThrowFileError("touch", path);
}

void DeleteMarker(const QString& path) {
    // A marker that is already gone is no failure, so clearing can be repeated.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        ThrowFileError("delete", path);
}

}  // namespace

SecureStorage::SecureStorage(SecureStorageSettings settings)
        : settings_(std::move(settings)), schema_(std::make_unique<Schema>()) {
    // libsecret's schema has 32 attribute slots, and the zeroed one after the last used slot ends
    // the list; hence at most 31.
    if (settings_.SchemaName.isEmpty() || settings_.Attributes.isEmpty() || settings_.Attributes.size() > 31)
        throw std::invalid_argument("A secure storage item needs a schema name and one to 31 attributes.");
    // The schema borrows pointers into settings_, so those byte arrays must stay unchanged for as
    // long as this object lives.
    schema_->schema.name = settings_.SchemaName.constData();
    schema_->schema.flags = SECRET_SCHEMA_NONE;
    for (qsizetype i = 0; i < settings_.Attributes.size(); ++i)
        schema_->schema.attributes[i] = {settings_.Attributes[i].first.constData(), SECRET_SCHEMA_ATTRIBUTE_STRING};
}

// Defined here because the unique_ptr needs the complete Schema to delete it.
SecureStorage::~SecureStorage() = default;

namespace {

// The table neither copies nor frees its strings, so it must not outlive `settings`. When a name
// occurs twice, the later value wins.
Attributes BuildAttributes(const SecureStorageSettings& settings) {
    Attributes table(g_hash_table_new(g_str_hash, g_str_equal));
    for (const auto& [name, value] : settings.Attributes)
        g_hash_table_insert(table.get(), const_cast<char*>(name.constData()), const_cast<char*>(value.constData()));
    return table;
}

}  // namespace

std::optional<QByteArray> SecureStorage::Read() {
    const Attributes attributes = BuildAttributes(settings_);
    GError* failure = nullptr;
    // Without the "all" flag the search gives at most one item. An empty GList is a null pointer,
    // so no match leaves `items` null.
    const std::unique_ptr<GList, ItemListFree> items(secret_service_search_sync(
        nullptr, &schema_->schema, attributes.get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr, &failure));
    const Error error(failure);
    if (error)
        ThrowFrom(error, "read the keyring item");
    if (!items)
        return std::nullopt;
    auto* item = static_cast<SecretItem*>(items->data);
    if (secret_item_get_locked(item))
        throw SecureStorageException(
            QStringLiteral("The keyring that holds the item is locked. Unlock it and try again."));
    const std::unique_ptr<SecretValue, SecretValueUnref> value(secret_item_get_secret(item));
    if (!value)
        throw SecureStorageException(
            QStringLiteral("The keyring did not give out the item's secret. Unlock it and try again."));
    // The text belongs to `value`, so it is copied before that is released. It is null when the
    // secret's content type is not plain text.
    const gchar* text = secret_value_get_text(value.get());
    if (!text)
        throw SecureStorageException(QStringLiteral("The keyring item's secret is not text. Save it again."));
    return QByteArray(text);
}

void SecureStorage::Write(const QByteArray& text) {
    const Attributes attributes = BuildAttributes(settings_);
    GError* failure = nullptr;
    const gboolean stored =
        secret_password_storev_sync(&schema_->schema, attributes.get(), settings_.Collection.constData(),
                                    settings_.Label.constData(), text.constData(), nullptr, &failure);
    const Error error(failure);
    // A refusal without a GError is a failure too; ThrowFrom then leaves out the reason.
    if (error || !stored)
        ThrowFrom(error, "save the keyring item");
    // Touched only after the item is stored. If this throws, the new text is already in the
    // keyring.
    if (settings_.MarkerFile)
        TouchMarker(*settings_.MarkerFile);
}

void SecureStorage::Clear() {
    const Attributes attributes = BuildAttributes(settings_);
    GError* failure = nullptr;
    // The result is ignored because it is also false when there was nothing to delete; only an
    // error counts.
    secret_password_clearv_sync(&schema_->schema, attributes.get(), nullptr, &failure);
    const Error error(failure);
    if (error)
        ThrowFrom(error, "clear the keyring item");
    if (settings_.MarkerFile)
        DeleteMarker(*settings_.MarkerFile);
}

std::mutex& SecureStorage::ItemLock() const {
    static std::mutex mapLock;
    static std::map<QByteArray, std::mutex> locks;
    QByteArray key = settings_.SchemaName;
    // The zero bytes keep the parts apart: "ab" with "c" and "a" with "bc" get different keys. The
    // order of the attributes counts, while the collection, label and marker do not.
    for (const auto& [name, value] : settings_.Attributes)
        key += '\0' + name + '\0' + value;
    // Guards only the map. The returned reference stays valid after the release, because map nodes
    // do not move and none is ever erased.
    std::lock_guard guard(mapLock);
    return locks[key];
}

}  // namespace Vantrel::Platform::Identity
