#pragma once
// The provider key, kept only in the system's secret store.

#include "Assistant/AssistantRecords.h"
#include "Core/Identity/ISecretStore.h"

#include <QString>

#include <memory>
#include <optional>

namespace Vantrel::Assistant {

class AssistantSecrets {
public:
    // The secret store, set by the creator (the application's OsSecretStore).
    std::shared_ptr<Core::Identity::ISecretStore> Store;

    // The entry's name: "assistant-key:anthropic" or "assistant-key:openai".
    static QString Key(AssistantProvider provider);

    // The saved key of the provider; none when the store holds none (or an
    // empty one, which no provider would take) or cannot be reached.
    std::optional<QString> Get(AssistantProvider provider) const;
    // A key of at least one character is stored for the provider; false when
    // the store cannot be reached.
    bool Has(AssistantProvider provider) const;

    // Stores the key trimmed. AssistantException: "The key is empty." for a
    // blank key, the key's character message (CheckKey) for a key that is
    // not printable ASCII, and a message naming the keyring when the store
    // cannot be reached (the store's failure nested).
    void Set(AssistantProvider provider, const std::optional<QString>& key) const;

    // True when every character of the key is printable ASCII (blank to
    // tilde), so that it cannot end or add a header.
    static bool IsWellFormed(const QString& key);
    // AssistantException naming the provider when IsWellFormed is false:
    // "The " + provider + " key holds characters that API keys do not have.
    // Copy the key again from " + provider + ", and save it again."
    static void CheckKey(const QString& provider, const QString& key);
};

}  // namespace Vantrel::Assistant
