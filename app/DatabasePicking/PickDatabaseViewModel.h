#pragma once
// The database-picking window's logic: where the database is (Azure SQL,
// listed for the settings' tenant, or a SQL Server by name), how to sign in,
// listing the databases, and testing the one picked before it is used. It
// yields one target (Result) or nothing.
//
// Listing and testing run on a worker; the UI thread only starts them and
// shows what they found. Closing the window cancels both (Closed).
//
// A password typed here is kept in memory for the target it is typed for
// and goes to the system's secret store (when Remember is ticked) only once
// a sign-in with it has worked: a listing of that server, or a test of the
// target. A password that never worked is never stored.

#include "Desktop/ViewModels/Command.h"
#include "Desktop/ViewModels/ListModel.h"
#include "Desktop/ViewModels/ViewModelBase.h"
#include "Platform/Types/SharedList.h"
#include "Sql/SqlDatabaseInfo.h"
#include "Sql/SqlTarget.h"
#include "app/DatabasePicking/DatabaseChoiceViewModel.h"

#include <qqmlintegration.h>
#include <QFuture>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <optional>
#include <stop_token>

namespace Vantrel::App::Services {
class VeilworkServices;
}

namespace Vantrel::App::DatabasePicking {

class PickDatabaseViewModel : public Desktop::ViewModels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main view model makes the picking window's view model.")
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::ListModel* choices READ ChoicesModel CONSTANT)
    Q_PROPERTY(bool isAzure READ IsAzure WRITE SetIsAzure NOTIFY IsAzureChanged)
    Q_PROPERTY(QString serverName READ ServerName WRITE SetServerName NOTIFY ServerNameChanged)
    Q_PROPERTY(bool useWindows READ UseWindows WRITE SetUseWindows NOTIFY SignInChanged)
    Q_PROPERTY(bool useEntra READ UseEntra WRITE SetUseEntra NOTIFY SignInChanged)
    Q_PROPERTY(bool useSqlLogin READ UseSqlLogin WRITE SetUseSqlLogin NOTIFY SignInChanged)
    Q_PROPERTY(QString userName READ UserName WRITE SetUserName NOTIFY UserNameChanged)
    Q_PROPERTY(QString password READ Password WRITE SetPassword NOTIFY PasswordChanged)
    Q_PROPERTY(bool rememberPassword READ RememberPassword WRITE SetRememberPassword NOTIFY RememberPasswordChanged)
    Q_PROPERTY(bool trustServerCertificate READ TrustServerCertificate WRITE SetTrustServerCertificate NOTIFY
                   TrustServerCertificateChanged)
    Q_PROPERTY(QString databaseName READ DatabaseName WRITE SetDatabaseName NOTIFY DatabaseNameChanged)
    Q_PROPERTY(int selectedIndex READ SelectedIndex WRITE SetSelectedIndex NOTIFY SelectedChoiceChanged)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY IsBusyChanged)
    Q_PROPERTY(QString status READ Status NOTIFY StatusChanged)
    Q_PROPERTY(QString error READ Error NOTIFY ErrorChanged)
    Q_PROPERTY(bool isDone READ IsDone NOTIFY IsDoneChanged)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* listCommand READ ListCommand CONSTANT)
    Q_PROPERTY(Vantrel::Desktop::ViewModels::AsyncCommand* pickCommand READ PickCommand CONSTANT)

public:
    using Choices = Desktop::ViewModels::ObjectListModel<DatabaseChoiceViewModel>;

    // Without `old`: a new scramble, starting on Azure SQL. With it: a change
    // of database, starting on SQL Server by name with the old server,
    // sign-in, login and trust filled in (the old database is not chosen).
    PickDatabaseViewModel(Services::VeilworkServices& hub, QString title, std::optional<Sql::SqlTarget> old = {},
                          QObject* parent = nullptr);

    QString Title() const { return title_; }
    Choices& ChoicesList() const { return *choices_; }
    Desktop::ViewModels::ListModel* ChoicesModel() const { return choices_; }
    // The picked target; set only when the window ends with a pick.
    const std::optional<Sql::SqlTarget>& Result() const { return result_; }
    // What to tell the user once the window has closed: the secret store
    // could not keep the password (it is kept until the program closes).
    const std::optional<QString>& Notice() const { return notice_; }

    bool IsAzure() const { return isAzure_; }
    void SetIsAzure(bool value);
    QString ServerName() const { return serverName_; }
    // An Azure SQL server name typed while Windows sign-in is chosen chooses
    // Entra ID instead.
    void SetServerName(const QString& value);
    // The three sign-ins are a choice of one: setting one true sets the
    // other two false; setting one false does nothing else.
    bool UseWindows() const { return useWindows_; }
    void SetUseWindows(bool value);
    bool UseEntra() const { return useEntra_; }
    void SetUseEntra(bool value);
    bool UseSqlLogin() const { return useSqlLogin_; }
    void SetUseSqlLogin(bool value);
    QString UserName() const { return userName_; }
    void SetUserName(const QString& value) { Set(userName_, value, &PickDatabaseViewModel::UserNameChanged); }
    QString Password() const { return password_; }
    void SetPassword(const QString& value) { Set(password_, value, &PickDatabaseViewModel::PasswordChanged); }
    bool RememberPassword() const { return rememberPassword_; }
    void SetRememberPassword(bool value) {
        Set(rememberPassword_, value, &PickDatabaseViewModel::RememberPasswordChanged);
    }
    bool TrustServerCertificate() const { return trustServerCertificate_; }
    void SetTrustServerCertificate(bool value) {
        Set(trustServerCertificate_, value, &PickDatabaseViewModel::TrustServerCertificateChanged);
    }
    QString DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString& value) {
        Set(databaseName_, value, &PickDatabaseViewModel::DatabaseNameChanged);
    }
    DatabaseChoiceViewModel* SelectedChoice() const { return selected_; }
    void SetSelectedChoice(DatabaseChoiceViewModel* choice);
    // The selected row's place in Choices, -1 for none.
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    // A listing or a test runs.
    bool IsBusy() const { return listing_ || testing_; }
    // None (a null QString) when there is nothing to say.
    QString Status() const { return status_; }
    QString Error() const { return error_; }
    bool IsDone() const { return isDone_; }

    Desktop::ViewModels::AsyncCommand* ListCommand() const { return list_; }
    Desktop::ViewModels::AsyncCommand* PickCommand() const { return pick_; }

    QVariantMap Texts() const override;

    // The bodies of the two commands.
    QFuture<void> ListAsync(std::stop_token stop);
    QFuture<void> PickAsync(std::stop_token stop);
    // The window has closed, however it closed: a listing or test still
    // running is cancelled and the password box is emptied.
    void Closed();

    // The target of a server by name as typed, for `database`: a SQL login
    // when chosen; Windows sign-in unless the server is an Azure SQL server,
    // which always signs in with Entra ID and never trusts its certificate.
    Sql::SqlTarget ServerTarget(const QString& database) const;
    // Before `target` is listed or tested: a SQL login needs a name and a
    // password, typed or kept. A typed one is kept in memory for the
    // target's server and login. False, with Error set, when one is missing.
    bool TakePassword(const Sql::SqlTarget& target);
    // The error line of a failed listing (`listing`) or test.
    QString Failure(std::exception_ptr failure, bool listing) const;
    // Whether `name`, as typed, is an Azure SQL server of any cloud.
    static bool IsAzureServer(const QString& name);

signals:
    void IsAzureChanged();
    void ServerNameChanged();
    void SignInChanged();
    void UserNameChanged();
    void PasswordChanged();
    void RememberPasswordChanged();
    void TrustServerCertificateChanged();
    void DatabaseNameChanged();
    void SelectedChoiceChanged();
    void IsBusyChanged();
    void StatusChanged();
    void ErrorChanged();
    void IsDoneChanged();

private:
    // A password typed for a login, waiting for a sign-in that works.
    struct TypedPassword {
        QString Server;
        QString User;
        QString Password;
    };

    void SetStatus(const QString& status);
    void SetError(const QString& error);
    void SetBusy(bool& flag, bool value);
    void ChooseSignIn(bool windows, bool entra, bool sqlLogin);
    // Fills the list with what a listing found and says how many.
    void ShowAzure(const Platform::SharedList<Sql::SqlDatabaseInfo>& databases);
    void ShowServer(const Sql::SqlTarget& listed, const Platform::SharedList<QString>& names);
    void ShowFound();
    // A sign-in to `target` worked: the password typed for its login, if
    // any, is remembered as the user asked.
    void SignedIn(const Sql::SqlTarget& target);
    // The test of `target` ended; `failure` is its error line when it failed.
    QFuture<void> Tested(const Sql::SqlTarget& target, const std::optional<QString>& failure);
    void Use(const Sql::SqlTarget& target);

    Services::VeilworkServices& hub_;
    QString title_;
    Choices* choices_;
    std::optional<Sql::SqlTarget> result_;
    std::optional<QString> notice_;
    std::optional<TypedPassword> typed_;

    bool isAzure_ = true;
    QString serverName_ = QStringLiteral("");
    bool useWindows_ = true;
    bool useEntra_ = false;
    bool useSqlLogin_ = false;
    QString userName_ = QStringLiteral("");
    QString password_ = QStringLiteral("");
    bool rememberPassword_ = false;
    bool trustServerCertificate_ = false;
    QString databaseName_ = QStringLiteral("");
    DatabaseChoiceViewModel* selected_ = nullptr;
    bool listing_ = false;
    bool testing_ = false;
    QString status_;
    QString error_;
    bool isDone_ = false;

    Desktop::ViewModels::AsyncCommand* list_;
    Desktop::ViewModels::AsyncCommand* pick_;
};

}  // namespace Vantrel::App::DatabasePicking
