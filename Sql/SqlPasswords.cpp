#include "Sql/SqlPasswords.h"

#include "Core/Identity/OsSecretStore.h"
#include "Core/Identity/SecureStoreUnavailableException.h"
#include "Platform/Types/InvariantText.h"
#include "Sql/SqlFailures.h"

#include <exception>

namespace Vantrel::Sql {

using Core::Identity::SecureStoreUnavailableException;

SqlPasswords::SqlPasswords(std::shared_ptr<Core::Identity::ISecretStore> store) : store_(std::move(store)) {}

std::shared_ptr<SqlPasswords> SqlPasswords::Shared() {
    static const std::shared_ptr<SqlPasswords> shared =
        std::make_shared<SqlPasswords>(std::make_shared<Core::Identity::OsSecretStore>());
    return shared;
}

QString SqlPasswords::Key(const QString& server, const QString& userName) {
    const QString s = server.trimmed();
    const QString u = userName.trimmed();
    if (s.isEmpty())
        throw ArgumentException(QStringLiteral("A SQL login's password needs the server's name."),
                                QStringLiteral("Server"));
    if (u.isEmpty())
        throw ArgumentException(QStringLiteral("A SQL login's password needs the login's name."),
                                QStringLiteral("UserName"));
    return QStringLiteral("sql-login|") + Platform::InvariantText::ToLower(s) + u'|' +
           Platform::InvariantText::ToLower(u);
}

void SqlPasswords::Set(const QString& server, const QString& userName, const QString& password, bool remember) {
    Keep(server, userName, password);
    const QString key = Key(server, userName);
    if (!remember) {
        store_->Remove(key);
        return;
    }
    try {
        store_->Set(key, password);
    } catch (const SecureStoreUnavailableException&) {
        std::throw_with_nested(InvalidOperationException(QStringLiteral(
            "Vantrel keeps the password until it closes, but cannot remember it: the system's secure store cannot "
            "be reached. On Linux, install and unlock a keyring such as gnome-keyring.")));
    }
}

void SqlPasswords::Keep(const QString& server, const QString& userName, const QString& password) {
    if (password.isEmpty())
        throw ArgumentException(QStringLiteral("Enter a password."), QStringLiteral("Password"));
    const QString key = Key(server, userName);
    std::lock_guard lock(mutex_);
    passwords_.insert_or_assign(key, password);
}

std::optional<QString> SqlPasswords::Get(const QString& server, const QString& userName) {
    const QString key = Key(server, userName);
    {
        std::lock_guard lock(mutex_);
        if (auto found = passwords_.find(key); found != passwords_.end())
            return found->second;
    }
    std::optional<QString> stored = store_->Get(key);
    if (!stored)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    // A password set meanwhile is newer than the stored one.
    return passwords_.try_emplace(key, *stored).first->second;
}

void SqlPasswords::Forget(const QString& server, const QString& userName) {
    const QString key = Key(server, userName);
    {
        std::lock_guard lock(mutex_);
        passwords_.erase(key);
    }
    store_->Remove(key);
}

}  // namespace Vantrel::Sql
