/*
 * Lets the user choose a database from Azure or from a server given by name, and checks that it
 * can be reached before handing it over. ListAsync and PickAsync follow one path: build a target,
 * take its password, run the SQL work in the background, then come back to this object to show the
 * outcome. A typed password is first kept for the run, and goes on to be remembered only once a
 * sign-in with it has worked. A successful test, or the user's yes after a failed one, ends in
 * Use, which stores the result and then raises IsDone.
 */
#include "app/DatabasePicking/PickDatabaseViewModel.h"

#include "Core/Async/Async.h"
#include "Desktop/Errors/ErrorText.h"
#include "Desktop/ViewModels/AccountViewModel.h"
#include "Desktop/ViewModels/IDialogService.h"
#include "Sql/AzureSql.h"
#include "Sql/SqlErrors.h"
#include "Sql/SqlPasswords.h"
#include "app/Services/VeilworkServices.h"

#include <QStringList>

namespace Vantrel::App::DatabasePicking {

namespace Async = Core::Async;
using Desktop::ViewModels::AsyncCommand;
using Sql::SqlSignIn;
using Sql::SqlTarget;

namespace {

bool Blank(const QString& text) { return text.trimmed().isEmpty(); }

// The same SQL login: server and user names equal, trimmed and ignoring case.
bool SameLogin(const QString& server, const QString& user, const SqlTarget& target) {
    // A SQL-login target without a user name matches nothing; the check also guards the
    // dereference on the next line.
    return target.SignIn == SqlSignIn::SqlLogin && target.UserName &&
           Sql::SqlPasswords::Key(server, user) == Sql::SqlPasswords::Key(target.Server, *target.UserName);
}

}  // namespace

PickDatabaseViewModel::PickDatabaseViewModel(Services::VeilworkServices& hub, QString title,
                                             std::optional<SqlTarget> old, QObject* parent)
        : ViewModelBase(parent), hub_(hub), title_(std::move(title)), choices_(new Choices(this)) {
    list_ = new AsyncCommand([this](std::stop_token stop) { return ListAsync(std::move(stop)); }, {}, this);
    pick_ = new AsyncCommand([this](std::stop_token stop) { return PickAsync(std::move(stop)); }, {}, this);
    // A reset replaces the rows, so the selection must go with them, or selected_ would still
    // point to a row that is no longer listed.
    connect(choices_, &QAbstractItemModel::modelReset, this, [this] { SetSelectedChoice(nullptr); });
    if (!old)
        return;
    // The server's name is set before the sign-in, because SetServerName may switch from Windows
    // to Entra. The three sign-in setters then put back the old target's own choice: the one
    // called with true wins, whatever its place among them. The password is not filled in.
    SetIsAzure(false);
    SetServerName(old->Server);
    SetUseEntra(old->SignIn == SqlSignIn::Entra);
    SetUseSqlLogin(old->SignIn == SqlSignIn::SqlLogin);
    SetUseWindows(old->SignIn == SqlSignIn::Windows);
    SetUserName(old->UserName.value_or(QStringLiteral("")));
    SetTrustServerCertificate(old->TrustServerCertificate);
}

QVariantMap PickDatabaseViewModel::Texts() const {
    return {
        {QStringLiteral("azure"), QStringLiteral("Azure SQL")},
        {QStringLiteral("serverByName"), QStringLiteral("SQL Server by name")},
        {QStringLiteral("azureNote"),
         QStringLiteral("Lists the Azure SQL databases your Vantrel account can see. Sign in first.")},
        {QStringLiteral("serverPlaceholder"),
         QStringLiteral("Server, such as sqlhost, sqlhost\\instance or contoso-sql.database.windows.net")},
        {QStringLiteral("windowsAccount"), QStringLiteral("Windows account")},
        {QStringLiteral("entraAccount"), QStringLiteral("Entra account")},
        {QStringLiteral("sqlLogin"), QStringLiteral("SQL login")},
        {QStringLiteral("loginPlaceholder"), QStringLiteral("Login, such as sa")},
        {QStringLiteral("passwordPlaceholder"), QStringLiteral("Password")},
        {QStringLiteral("showPassword"), QStringLiteral("Show the password")},
        {QStringLiteral("hidePassword"), QStringLiteral("Hide the password")},
        {QStringLiteral("rememberPassword"), QStringLiteral("Remember the password in the system's secure store")},
        {QStringLiteral("trustCertificate"), QStringLiteral("Trust the server's certificate")},
        {QStringLiteral("signInNote"),
         QStringLiteral("Windows and Entra need no password; Entra uses the account signed in at the top right. A "
                        "SQL login's password is kept until the app closes, or in the system's secure store if you "
                        "tick Remember; never in a file. Trust the certificate only for servers on your own network "
                        "with a self-signed one.")},
        {QStringLiteral("listDatabases"), QStringLiteral("List databases")},
        {QStringLiteral("databasePlaceholder"), QStringLiteral("Or type a database's name")},
        {QStringLiteral("useDatabase"), QStringLiteral("Use this database")},
        {QStringLiteral("cancel"), QStringLiteral("Cancel")},
    };
}

// ---- Properties

void PickDatabaseViewModel::SetIsAzure(bool value) {
    // The error line spoke of the other source ("Pick a database." where
    // a server by name also takes a typed one).
    if (Set(isAzure_, value, &PickDatabaseViewModel::IsAzureChanged))
        SetError(QString());
}

void PickDatabaseViewModel::SetServerName(const QString& value) {
    if (!Set(serverName_, value, &PickDatabaseViewModel::ServerNameChanged))
        return;
    // Only a Windows choice is moved to Entra when the name becomes an Azure server's; a chosen
    // SQL login stays, as Azure takes it too.
    if (useWindows_ && IsAzureServer(value))
        SetUseEntra(true);
}

// Sets the three choices together and signals once, so a listener sees the finished switch and not
// a moment with two choices on.
void PickDatabaseViewModel::ChooseSignIn(bool windows, bool entra, bool sqlLogin) {
    if (useWindows_ == windows && useEntra_ == entra && useSqlLogin_ == sqlLogin)
        return;
    useWindows_ = windows;
    useEntra_ = entra;
    useSqlLogin_ = sqlLogin;
    emit SignInChanged();
}

// Setting a choice to true clears the other two. A false that then arrives from the button just
// switched off finds its flag already false and changes nothing, so the new choice survives. The
// Entra and SQL-login setters work the same way.
void PickDatabaseViewModel::SetUseWindows(bool value) {
    if (value)
        ChooseSignIn(true, false, false);
    else if (useWindows_)
        ChooseSignIn(false, useEntra_, useSqlLogin_);
}

void PickDatabaseViewModel::SetUseEntra(bool value) {
    if (value)
        ChooseSignIn(false, true, false);
    else if (useEntra_)
        ChooseSignIn(useWindows_, false, useSqlLogin_);
}

void PickDatabaseViewModel::SetUseSqlLogin(bool value) {
    if (value)
        ChooseSignIn(false, false, true);
    else if (useSqlLogin_)
        ChooseSignIn(useWindows_, useEntra_, false);
}

void PickDatabaseViewModel::SetSelectedChoice(DatabaseChoiceViewModel* choice) {
    Set(selected_, choice, &PickDatabaseViewModel::SelectedChoiceChanged);
}

int PickDatabaseViewModel::SelectedIndex() const { return selected_ ? choices_->IndexOf(selected_) : -1; }

void PickDatabaseViewModel::SetSelectedIndex(int index) {
    // An index outside the list, such as the -1 that stands for no selection, clears the
    // selection.
    SetSelectedChoice(index >= 0 && index < choices_->Count() ? choices_->At(index) : nullptr);
}

void PickDatabaseViewModel::SetStatus(const QString& status) {
    Set(status_, status, &PickDatabaseViewModel::StatusChanged);
}

void PickDatabaseViewModel::SetError(const QString& error) { Set(error_, error, &PickDatabaseViewModel::ErrorChanged); }

// The caller passes the flag to change, listing_ or testing_. IsBusy is compared before and after
// the write, so the signal goes out only when its answer has changed.
void PickDatabaseViewModel::SetBusy(bool& flag, bool value) {
    const bool was = IsBusy();
    flag = value;
    if (IsBusy() != was)
        emit IsBusyChanged();
}

// ---- Targets and passwords

bool PickDatabaseViewModel::IsAzureServer(const QString& name) { return Sql::AzureSql::IsServer(name); }

// Builds the target from the boxes as they stand now. With Windows chosen, "sqlhost" gives Windows
// sign-in, while an Azure server's name gives Entra; with no choice on, the result is Entra as
// well. The certificate tick is dropped for an Azure server, even if the box is still ticked.
SqlTarget PickDatabaseViewModel::ServerTarget(const QString& database) const {
    const QString server = serverName_.trimmed();
    const bool azure = IsAzureServer(server);
    SqlTarget target;
    target.Server = server;
    target.Database = database;
    target.SignIn = useSqlLogin_                ? SqlSignIn::SqlLogin
                    : useWindows_ && !azure ? SqlSignIn::Windows
                                            : SqlSignIn::Entra;
    target.TrustServerCertificate = trustServerCertificate_ && !azure;
    // The user name is set for a SQL login only. It may be empty here; TakePassword turns that
    // down.
    if (useSqlLogin_)
        target.UserName = userName_.trimmed();
    return target;
}

// Makes sure the SQL service will find a password for the target before any work starts. False
// means that the error line is set and the caller must stop. Windows and Entra targets pass at
// once. For a SQL login, a password in the box goes ahead of one already held; with an empty box,
// the held one will do.
bool PickDatabaseViewModel::TakePassword(const SqlTarget& target) {
    if (target.SignIn != SqlSignIn::SqlLogin)
        return true;
    const QString user = target.UserName.value_or(QString()).trimmed();
    if (user.isEmpty()) {
        SetError(QStringLiteral("Type the SQL login's name."));
        return false;
    }
    const QString server = target.Server.trimmed();
    if (!password_.isEmpty()) {
        // Kept for this run only until a sign-in with it works.
        hub_.KeepPassword(server, user, password_);
        // Kept apart from the box, with the server and user it was typed for, so that SignedIn can
        // match it to the target that worked even if the boxes have changed by then.
        typed_ = TypedPassword{server, user, password_};
        return true;
    }
    if (!hub_.Passwords->Get(server, user)) {
        SetError(QStringLiteral("Type the password."));
        return false;
    }
    return true;
}

// Call this only after the server has accepted the target's sign-in. A password typed for another
// login is left in typed_: one typed for sa on sqlhost is not remembered because a different
// server answered.
void PickDatabaseViewModel::SignedIn(const SqlTarget& target) {
    if (!typed_ || !SameLogin(typed_->Server, typed_->User, target))
        return;
    // The exchange empties typed_, so one typed password is handed to RememberPassword once at
    // most.
    const TypedPassword typed = *std::exchange(typed_, std::nullopt);
    if (std::optional<QString> message =
            hub_.RememberPassword(typed.Server, typed.User, typed.Password, rememberPassword_))
        notice_ = message;
}

QString PickDatabaseViewModel::Failure(std::exception_ptr failure, bool listing) const {
    QString text = Desktop::Errors::ErrorText::Short(failure);
    // The certificate hint goes ahead of the hint to type a name, and is left out when the tick is
    // already set. The second hint makes sense only after a listing, since a failed test already
    // had a name. Azure failures get the short text alone.
    if (!isAzure_ && !trustServerCertificate_ && Sql::SqlErrors::IsCertificateProblem(failure))
        text += QStringLiteral(" If the server is on your own network, tick Trust the server's certificate and try "
                               "again.");
    else if (!isAzure_ && listing)
        text += QStringLiteral(" You can type the database's name instead.");
    return text;
}

// ---- Listing

QFuture<void> PickDatabaseViewModel::ListAsync(std::stop_token stop) {
    // The old rows go before the checks below, so an early return does not leave another server's
    // databases on show beside the new error.
    choices_->Clear();
    SetError(QString());
    std::optional<SqlTarget> listed;
    if (isAzure_) {
        if (!hub_.Account->IsSignedIn()) {
            SetError(QStringLiteral("Sign in first to list your Azure SQL databases."));
            return Async::Ready();
        }
    } else {
        if (Blank(serverName_)) {
            SetError(QStringLiteral("Type the server's name."));
            return Async::Ready();
        }
        // A connection needs a database, and the user has none yet; master exists on every SQL
        // Server.
        listed = ServerTarget(QStringLiteral("master"));
        if (!TakePassword(*listed))
            return Async::Ready();
    }
    // Drops the notice of an earlier run, which would otherwise be added to this run's status.
    notice_.reset();
    SetStatus(isAzure_ ? QStringLiteral("Finding your Azure SQL databases...")
                       : QStringLiteral("Listing the databases on ") + listed->Server + QStringLiteral("..."));
    SetBusy(listing_, true);

    // The background work captures this pointer, the target and the stop token, but not the view
    // model, whose state is read before the work starts and changed after it ends.
    Services::VeilworkServices* hub = &hub_;
    QFuture<void> shown;
    if (!listed) {
        const std::optional<QString> tenant = hub_.TenantId();
        auto found = Async::Run([hub, tenant, stop] {
            return hub->GetSqlService(true, stop)->GetAzureDatabases(tenant, stop);
        });
        shown = Async::Then(found, this, [this](const Platform::SharedList<Sql::SqlDatabaseInfo>& databases) {
            ShowAzure(databases);
        });
    } else {
        const SqlTarget target = *listed;
        auto found = Async::Run([hub, target, stop] {
            return hub->GetSqlService(std::vector<SqlTarget>{target}, stop)->GetServerDatabases(target, stop);
        });
        shown = Async::Then(found, this, [this, target](const Platform::SharedList<QString>& names) {
            ShowServer(target, names);
            // A finished listing proves that the login works, so the typed password can be
            // remembered now. This comes after ShowServer, which writes the "Found ..." status
            // that the notice is added to.
            SignedIn(target);
            if (notice_)
                SetStatus(status_ + u' ' + *notice_);
        });
    }
    // The returned future is separate from the work's own: it finishes after the busy flag is
    // cleared, and a failed listing ends as an error line instead of an exception.
    auto done = Async::StartedPromise<void>();
    Async::Handle(shown, this, [this, done](const QFuture<void>& finished) {
        try {
            Async::ResultOf(finished);
        } catch (...) {
            choices_->Clear();
            SetStatus(QString());
            SetError(Failure(std::current_exception(), true));
        }
        SetBusy(listing_, false);
        done->finish();
    });
    return done->future();
}

void PickDatabaseViewModel::ShowAzure(const Platform::SharedList<Sql::SqlDatabaseInfo>& databases) {
    std::vector<DatabaseChoiceViewModel*> rows;
    rows.reserve(databases.size());
    for (const Sql::SqlDatabaseInfo& database : databases) {
        SqlTarget target;
        target.Server = database.Server;
        target.Database = database.Database;
        // Azure rows carry Entra and no user name, which is why PickAsync asks for no password in
        // Azure mode.
        target.SignIn = SqlSignIn::Entra;
        const QString detail = QStringList{database.Server, database.SubscriptionName, database.ResourceGroup,
                                           database.ServiceObjective}
                                   .join(QStringLiteral(", "));
        rows.push_back(new DatabaseChoiceViewModel(std::move(target), detail));
    }
    choices_->Reset(std::move(rows));
    ShowFound();
}

void PickDatabaseViewModel::ShowServer(const SqlTarget& listed, const Platform::SharedList<QString>& names) {
    const QString detail = Services::VeilworkServices::Describe(listed);
    std::vector<DatabaseChoiceViewModel*> rows;
    rows.reserve(names.size());
    for (const QString& name : names) {
        // Each row copies the target that was listed, with master replaced by its own name. A
        // later pick therefore uses the server, sign-in and certificate choice of the listing,
        // even if the boxes have been edited since.
        SqlTarget target = listed;
        target.Database = name;
        rows.push_back(new DatabaseChoiceViewModel(std::move(target), detail));
    }
    choices_->Reset(std::move(rows));
    ShowFound();
}

void PickDatabaseViewModel::ShowFound() {
    const int count = choices_->Count();
    SetStatus(count > 0 ? QStringLiteral("Found %1. Pick one.").arg(count) : QStringLiteral("No databases found."));
}

// ---- Picking

QFuture<void> PickDatabaseViewModel::PickAsync(std::stop_token stop) {
    std::optional<SqlTarget> target;
    // For a server by name, a typed database goes ahead of the selected row: with sqlhost and
    // "Sales" typed and a row "HR" selected, the target is Sales on sqlhost. With either box
    // blank, or in Azure mode, the selected row is used; without one there is no target.
    if (isAzure_ || Blank(serverName_) || Blank(databaseName_)) {
        if (selected_)
            target = selected_->Target();
    } else {
        target = ServerTarget(databaseName_.trimmed());
    }
    if (!target) {
        SetError(isAzure_ ? QStringLiteral("Pick a database.") : QStringLiteral("Pick a database, or type one's name."));
        return Async::Ready();
    }
    if (!isAzure_ && !TakePassword(*target))
        return Async::Ready();

    notice_.reset();
    SetError(QString());
    SetStatus(QStringLiteral("Testing ") + target->Database + QStringLiteral(" on ") + target->Server +
              QStringLiteral("..."));
    SetBusy(testing_, true);
    Services::VeilworkServices* hub = &hub_;
    // A copy for the work and the handlers below, so the database tested is the one named in the
    // question and passed to Use, whatever the user changes meanwhile.
    const SqlTarget tested = *target;
    QFuture<void> test = Async::Run([hub, tested, stop] {
        hub->GetSqlService(std::vector<SqlTarget>{tested}, stop)->Test(tested, stop);
    });
    auto done = Async::StartedPromise<void>();
    Async::Handle(test, this, [this, done, tested, stop](const QFuture<void>& finished) {
        std::optional<QString> failure;
        try {
            Async::ResultOf(finished);
        } catch (...) {
            // A stop the window asked for is no failure; the driver's own
            // time-out is one.
            if (!stop.stop_requested())
                failure = Failure(std::current_exception(), false);
        }
        // Busy state and status are cleared before the stop check, so a stopped test leaves
        // neither behind.
        SetBusy(testing_, false);
        SetStatus(QString());
        if (stop.stop_requested()) {
            done->finish();  // the window is closing: no question, no error, no result
            return;
        }
        // The returned future waits for Tested, and so for the user's answer when the test failed;
        // it does not finish while the question is still open.
        Async::Handle(Tested(tested, failure), this,
                      [done](const QFuture<void>& asked) { Async::Settle(*done, [&] { Async::ResultOf(asked); }); });
    });
    return done->future();
}

// Ends a test. Success needs no question and lets the typed password be remembered. After a
// failure the user decides, and a no puts the same failure text on the error line and leaves the
// window open.
QFuture<void> PickDatabaseViewModel::Tested(const SqlTarget& target, const std::optional<QString>& failure) {
    if (!failure) {
        SignedIn(target);
        Use(target);
        return Async::Ready();
    }
    const QString question = QStringLiteral("Vantrel could not reach ") + target.Database + QStringLiteral(" on ") +
                             target.Server + QStringLiteral(". Use it anyway?");
    return Async::Then(hub_.Dialogs->ConfirmAsync(question, *failure), this, [this, target, failure](bool yes) {
        if (yes)
            Use(target);  // the password it was given stays in memory only
        else
            SetError(*failure);
    });
}

void PickDatabaseViewModel::Use(const SqlTarget& target) {
    SetPassword(QStringLiteral(""));
    // The result must be in place before isDone_ changes, because that signal closes the window
    // and whoever hears it may read the result.
    result_ = target;
    Set(isDone_, true, &PickDatabaseViewModel::IsDoneChanged);
}

// Runs however the window closes, after a pick too, so it leaves result_ alone. Cancelling the
// commands requests the stop that keeps PickAsync from raising a question once the window has
// gone. Both copies of the password held here, the box's and typed_, are dropped.
void PickDatabaseViewModel::Closed() {
    list_->CancelCommand()->execute();
    pick_->CancelCommand()->execute();
    SetPassword(QStringLiteral(""));
    typed_.reset();
}

}  // namespace Vantrel::App::DatabasePicking
