#pragma once
// One item of the Secret Service keyring (through libsecret), found by its
// schema and attributes, holding one text. The token cache keeps its item
// here, and Core's secret store keeps the saved secrets in another. Nothing
// falls back to a plain file: without a working keyring nothing is stored.

#include "Platform/Types/VantrelException.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace Vantrel::Platform::Identity {

struct SecureStorageSettings {
    QByteArray SchemaName;                            // e.g. "com.vantrel.secrets"
    QByteArray Collection = "default";                // where a new item is made
    QByteArray Label;                                 // shown by keyring tools
    QList<QPair<QByteArray, QByteArray>> Attributes;  // identify the item
    // An empty file touched after each write and deleted when the item is
    // cleared; absent: none.
    std::optional<QString> MarkerFile;
};

// The keyring could not be reached or refused the request (no Secret
// Service, a locked keyring, a dismissed prompt), or the marker file failed.
class SecureStorageException : public VantrelException {
public:
    using VantrelException::VantrelException;
};

class SecureStorage {
public:
    explicit SecureStorage(SecureStorageSettings settings);
    ~SecureStorage();
    SecureStorage(const SecureStorage&) = delete;
    SecureStorage& operator=(const SecureStorage&) = delete;

    // The item's text, or nothing when there is no item. A locked item that
    // stays locked is a failure, not "no item", so that a following write
    // does not replace what is stored.
    std::optional<QByteArray> Read();
    // Creates or replaces the item's text, then touches the marker file.
    void Write(const QByteArray& text);
    // Deletes the item (when there is one) and the marker file.
    void Clear();

    // A lock shared by every SecureStorage of this process over the same
    // item: hold it across a read-modify-write so that no change is lost.
    std::mutex& ItemLock() const;

    const SecureStorageSettings& Settings() const { return settings_; }

private:
    struct Schema;

    SecureStorageSettings settings_;
    std::unique_ptr<Schema> schema_;
};

}  // namespace Vantrel::Platform::Identity
