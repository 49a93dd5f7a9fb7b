#pragma once
// The application's service hub: the long-lived services, made and filled
// once by the composition root and handed to the main, database-picking and
// workspace view models; and the few operations several of them need.
//
// Members are set once and never changed; the objects they point to live
// until the process ends. Tests fill them with their own fakes.

#include "Core/Identity/TokenCredential.h"
#include "Sql/ISqlService.h"
#include "Sql/SqlPasswords.h"
#include "Sql/SqlTarget.h"
#include "Veilwork/VeilworkService.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace Vantrel::Core::Identity {
class AccountCredential;
}
namespace Vantrel::Desktop::Settings {
class SettingsStore;
}
namespace Vantrel::Desktop::ViewModels {
class AccountViewModel;
class IDialogService;
}  // namespace Vantrel::Desktop::ViewModels
namespace Vantrel::Assistant {
class AssistantService;
}

namespace Vantrel::App::Services {

class IPasswordPrompt;
class ScrambleStore;

// The engine for one target, with the SQL service it works through.
struct Scrambler {
    explicit Scrambler(std::shared_ptr<Sql::ISqlService> sql) : Sql(std::move(sql)), Engine(*Sql) {}
    std::shared_ptr<Sql::ISqlService> Sql;
    Veilwork::VeilworkService Engine;
};

class VeilworkServices {
public:
    using SqlServiceFactoryFunction =
        std::function<std::shared_ptr<Sql::ISqlService>(std::shared_ptr<Core::Identity::TokenCredential>)>;

    // A new SQL service with the given credential (or none) over the
    // process-wide password cache. Safe to call from any thread.
    SqlServiceFactoryFunction SqlServiceFactory;
    // The signed-in account's token credential, which the account menu's
    // sign-in and sign-out also go through.
    std::shared_ptr<Core::Identity::AccountCredential> Credential;
    Desktop::ViewModels::AccountViewModel* Account = nullptr;
    Assistant::AssistantService* Assistant = nullptr;
    Desktop::Settings::SettingsStore* Settings = nullptr;
    ScrambleStore* Store = nullptr;
    Desktop::ViewModels::IDialogService* Dialogs = nullptr;
    IPasswordPrompt* PasswordPrompt = nullptr;
    std::shared_ptr<Sql::SqlPasswords> Passwords;

    // The tenant whose Azure SQL databases are listed, from the settings as
    // they are now; none or empty: the signed-in account's own.
    std::optional<QString> TenantId() const;

    // A new SQL service for work on `targets`; it carries the account's token
    // credential only when one of them signs in with Entra ID. Blocks while
    // the credential is made: call it from a worker, never the UI thread.
    // The account's failures, a stop included, pass on.
    std::shared_ptr<Sql::ISqlService> GetSqlService(const std::vector<Sql::SqlTarget>& targets,
                                                    std::stop_token stop) const;
    std::shared_ptr<Sql::ISqlService> GetSqlService(bool entraNeeded, std::stop_token stop) const;
    // The engine for `target`. Blocks like GetSqlService.
    std::shared_ptr<Scrambler> CreateScrambler(const Sql::SqlTarget& target, std::stop_token stop) const;

    // Makes sure every SQL login among `targets` has a password in the cache,
    // asking once for each distinct login (server and user, trimmed, any
    // case) that has none; `reason`, when given, is shown in every prompt.
    // True when none is missing any more; false as soon as a prompt is
    // cancelled (later logins are not asked for). On the UI thread.
    QFuture<bool> EnsurePasswordsAsync(const std::vector<Sql::SqlTarget>& targets,
                                       const std::optional<QString>& reason);
    // Keeps a typed password for the rest of the run and, with `remember`,
    // in the secret store; the message to show when the secret store could
    // not take it (the password is kept in memory all the same), else none.
    std::optional<QString> RememberPassword(const QString& server, const QString& user, const QString& password,
                                            bool remember) const;
    // Keeps a typed password for the rest of the run, in memory only; the
    // secret store is left as it is until a sign-in with it has worked.
    void KeepPassword(const QString& server, const QString& user, const QString& password) const;

    // The line under a saved scramble: the server, then ", Windows sign-in"
    // or ", SQL login <user>", then ", trusts its certificate" when it does.
    static QString Describe(const Sql::SqlTarget& target);

private:
    using Login = std::pair<QString, QString>;  // server and user, trimmed
    // Asks for the logins from `next` on that have no password.
    QFuture<bool> AskFrom(std::shared_ptr<const std::vector<Login>> logins, size_t next,
                          std::optional<QString> reason);
    // What the prompts' continuations run on: goes with the hub.
    QObject* Receiver();

    std::unique_ptr<QObject> receiver_;
};

}  // namespace Vantrel::App::Services
