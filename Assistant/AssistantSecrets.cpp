#include "Assistant/AssistantSecrets.h"

#include "Assistant/AssistantException.h"
#include "Assistant/AssistantSettings.h"
#include "Assistant/Providers/ProviderConstants.h"
#include "Core/Identity/SecureStoreUnavailableException.h"
#include "Platform/Types/InvariantText.h"

namespace Vantrel::Assistant {

namespace Constants = Providers::Constants;

QString AssistantSecrets::Key(AssistantProvider provider) {
    return QStringLiteral("assistant-key:") + Platform::InvariantText::ToLower(AssistantSettings::NameOf(provider));
}

std::optional<QString> AssistantSecrets::Get(AssistantProvider provider) const {
    if (!Store)
        return std::nullopt;
    std::optional<QString> key = Store->Get(Key(provider));
    if (key && key->isEmpty())
        return std::nullopt;
    return key;
}

bool AssistantSecrets::Has(AssistantProvider provider) const { return Get(provider).has_value(); }

void AssistantSecrets::Set(AssistantProvider provider, const std::optional<QString>& key) const {
    const QString trimmed = key.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        throw AssistantException(QStringLiteral("The key is empty."));
    CheckKey(AssistantSettings::NameOf(provider), trimmed);
    try {
        if (!Store)
            throw Core::Identity::SecureStoreUnavailableException();
        Store->Set(Key(provider), trimmed);
    } catch (const Core::Identity::SecureStoreUnavailableException&) {
        throw AssistantException(
            QStringLiteral("The key could not be kept: the system's secure store cannot be reached. On Linux, install "
                           "and unlock a keyring such as gnome-keyring."));
    }
}

bool AssistantSecrets::IsWellFormed(const QString& key) {
    for (const QChar c : key) {
        if (c.unicode() < Constants::KeyFirstChar || c.unicode() > Constants::KeyLastChar)
            return false;
    }
    return true;
}

void AssistantSecrets::CheckKey(const QString& provider, const QString& key) {
    if (!IsWellFormed(key)) {
        throw AssistantException(QStringLiteral("The ") + provider +
                                 QStringLiteral(" key holds characters that API keys do not have. Copy the key "
                                                "again from ") +
                                 provider + QStringLiteral(", and save it again."));
    }
}

}  // namespace Vantrel::Assistant
