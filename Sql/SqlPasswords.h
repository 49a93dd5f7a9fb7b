#pragma once
// The process-wide cache of SQL-login passwords: every password the user
// typed is held in memory until the program ends and, only when the user asks
// for it, remembered in the operating system's secret store as well. Safe for
// use from several threads at once.

#include "Core/Identity/ISecretStore.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace Vantrel::Sql {

class SqlPasswords {
public:
    explicit SqlPasswords(std::shared_ptr<Core::Identity::ISecretStore> store);

    // The one instance the application shares, over the operating system's
    // secret store in the default data folder; made on first use.
    static std::shared_ptr<SqlPasswords> Shared();

    // "sql-login|<server>|<login>", both trimmed and lower-cased with
    // invariant rules: the key in memory and the secret's name in the store.
    // ArgumentException (Server, UserName) when a name is blank.
    static QString Key(const QString& server, const QString& userName);

    // Keeps `password` (ArgumentException "Password" when empty; blanks are
    // kept as typed). With `remember` it is also stored in the secret store:
    // when that cannot be reached the password stays in memory and
    // InvalidOperationException says so, the store's failure nested. Without
    // `remember` a password remembered earlier is removed from the store.
    void Set(const QString& server, const QString& userName, const QString& password, bool remember);
    // Keeps `password` in memory only, for this run, and leaves the secret
    // store as it is: a password typed for a sign-in that has not worked yet.
    // ArgumentException as for Set.
    void Keep(const QString& server, const QString& userName, const QString& password);
    // From memory, else from the secret store (then kept in memory); nothing
    // when neither has it or the store cannot be reached.
    std::optional<QString> Get(const QString& server, const QString& userName);
    // Drops the password from memory and from the secret store.
    void Forget(const QString& server, const QString& userName);

private:
    std::shared_ptr<Core::Identity::ISecretStore> store_;
    std::mutex mutex_;  // guards passwords_ only; the store serialises itself
    std::map<QString, QString> passwords_;
};

}  // namespace Vantrel::Sql
