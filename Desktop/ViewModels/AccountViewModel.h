#pragma once
// Who is signed in to Entra ID, as the account menu shows it: the state,
// browser sign-in and sign-out. The token credential that database work signs
// in with is the account's credential service (Core's AccountCredential),
// which this view model shares with the service hub: a browser sign-in runs
// through it, holding it for its whole length, and every refresh and
// sign-out drops the credential it keeps.

#include "Desktop/ViewModels/Command.h"
#include "Desktop/ViewModels/ViewModelBase.h"

#include <qqmlintegration.h>
#include <QFuture>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <stop_token>

namespace Vantrel::Core::Identity {
class AccountCredential;
struct SignInAccount;
}  // namespace Vantrel::Core::Identity

namespace Vantrel::Desktop::Settings {
class SettingsStore;
}

namespace Vantrel::Desktop::ViewModels {

class AccountViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the account view model.")
    Q_PROPERTY(bool isSignedIn READ IsSignedIn NOTIFY IsSignedInChanged)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY IsBusyChanged)
    Q_PROPERTY(QString accountText READ AccountText NOTIFY AccountTextChanged)
    Q_PROPERTY(QString initials READ Initials NOTIFY InitialsChanged)
    Q_PROPERTY(QString userName READ UserName NOTIFY UserNameChanged)
    Q_PROPERTY(QString tenantText READ TenantText NOTIFY TenantTextChanged)
    Q_PROPERTY(bool hasTenantText READ HasTenantText NOTIFY TenantTextChanged)
    Q_PROPERTY(QString error READ Error WRITE SetError NOTIFY ErrorChanged)
    Q_PROPERTY(bool usesAzureCli READ UsesAzureCli NOTIFY UsesAzureCliChanged)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* signInCommand READ SignInCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::Command* signInCancelCommand READ SignInCancelCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* signOutCommand READ SignOutCommand CONSTANT)

public:
    AccountViewModel(std::shared_ptr<Core::Identity::AccountCredential> credential, Settings::SettingsStore& settings,
                     QObject* parent = nullptr);
    ~AccountViewModel() override;

    bool IsSignedIn() const { return isSignedIn_; }
    bool IsBusy() const { return isBusy_; }
    QString AccountText() const { return accountText_; }
    // Texts that may be none are null QStrings then.
    QString Initials() const { return initials_; }
    QString UserName() const { return userName_; }
    QString TenantText() const { return tenantText_; }
    bool HasTenantText() const { return !tenantText_.isNull(); }
    QString Error() const { return error_; }
    void SetError(const QString& error);
    // The current settings' choice of the Azure command-line login.
    bool UsesAzureCli() const;

    AsyncCommand* SignInCommand() const { return signIn_; }
    Command* SignInCancelCommand() const { return signIn_->CancelCommand(); }
    AsyncCommand* SignOutCommand() const { return signOut_; }
    // The menu's fixed texts.
    QVariantMap Texts() const override;

    // Drops the account's cached credential and reads the signed-in state
    // again. Failures fail the future.
    QFuture<void> RefreshAsync(std::stop_token stop = {});
    // The interactive browser sign-in, which waits first for database work
    // that is getting a credential. Never fails: a failure ends in Error, a
    // cancellation (while it waits, too) in no message.
    QFuture<void> SignInAsync(std::stop_token stop);
    // Forgets the remembered sign-in. Failures fail the future.
    QFuture<void> SignOutAsync();

    // Up to two capital letters from a user name; none (a null QString) when
    // nothing in it starts with a letter or a digit.
    static QString InitialsOf(const QString& name);

signals:
    void IsSignedInChanged();
    void IsBusyChanged();
    void AccountTextChanged();
    void InitialsChanged();
    void UserNameChanged();
    void TenantTextChanged();
    void ErrorChanged();
    void UsesAzureCliChanged();

private:
    void SetSignedIn(const QString& text, const std::optional<Core::Identity::SignInAccount>& account);
    void SetSignedOut();
    void SetBusy(bool busy);

    std::shared_ptr<Core::Identity::AccountCredential> credential_;
    Settings::SettingsStore& settings_;

    bool isSignedIn_ = false;
    bool isBusy_ = false;
    QString accountText_;
    QString initials_;
    QString userName_;
    QString tenantText_;
    QString error_;

    AsyncCommand* signIn_;
    AsyncCommand* signOut_;
};

}  // namespace Vantrel::Desktop::ViewModels
