#include "Desktop/ViewModels/AccountViewModel.h"

#include "Core/Async/Async.h"
#include "Core/BlankText.h"
#include "Core/Identity/AccountCredential.h"
#include "Desktop/Errors/ErrorText.h"
#include "Desktop/Settings/SettingsStore.h"

namespace Vantrel::Desktop::ViewModels {

using Core::IsBlank;

namespace Async = Core::Async;
using Core::Identity::SignInAccount;

namespace {

const QString NotSignedIn = QStringLiteral("Not signed in");
const QString SignedInAs = QStringLiteral("Signed in as ");

}  // namespace

AccountViewModel::AccountViewModel(std::shared_ptr<Core::Identity::AccountCredential> credential,
                                   Settings::SettingsStore& settings, QObject* parent)
        : ViewModelBase(parent), credential_(std::move(credential)), settings_(settings), accountText_(NotSignedIn) {
    signIn_ = new AsyncCommand([this](std::stop_token stop) { return SignInAsync(std::move(stop)); }, {}, this);
    signOut_ = new AsyncCommand([this](std::stop_token) { return SignOutAsync(); }, {}, this);
}

AccountViewModel::~AccountViewModel() {
    // A sign-in still waiting for the browser stops and frees its thread.
    signIn_->CancelCommand()->execute();
}

void AccountViewModel::SetError(const QString& error) { Set(error_, error, &AccountViewModel::ErrorChanged); }

bool AccountViewModel::UsesAzureCli() const { return settings_.Current().UseAzureCli; }

QVariantMap AccountViewModel::Texts() const {
    return {
        {QStringLiteral("account"), QStringLiteral("Account")},
        {QStringLiteral("signIn"), QStringLiteral("Sign in")},
        {QStringLiteral("cancelSignIn"), QStringLiteral("Cancel sign in")},
        {QStringLiteral("settings"), QStringLiteral("Settings...")},
        {QStringLiteral("signOut"), QStringLiteral("Sign out")},
    };
}

QString AccountViewModel::InitialsOf(const QString& name) {
    if (IsBlank(name))
        return {};
    const qsizetype at = name.indexOf(u'@');
    const QString local = at > 0 ? name.left(at) : name;
    QString initials;
    qsizetype start = 0;
    const auto isSeparator = [](QChar c) { return c == u' ' || c == u'.' || c == u'_' || c == u'-'; };
    for (qsizetype i = 0; i <= local.size() && initials.size() < 2; ++i) {
        if (i < local.size() && !isSeparator(local[i]))
            continue;
        if (i > start) {
            const QChar first = local[start];
            if (first.isLetter() || first.isDigit())
                initials += first.toUpper();
        }
        start = i + 1;
    }
    return initials.isEmpty() ? QString() : initials;
}

void AccountViewModel::SetBusy(bool busy) { Set(isBusy_, busy, &AccountViewModel::IsBusyChanged); }

void AccountViewModel::SetSignedIn(const QString& text, const std::optional<SignInAccount>& account) {
    Set(accountText_, text, &AccountViewModel::AccountTextChanged);
    Set(initials_, account ? InitialsOf(account->UserName) : QString(), &AccountViewModel::InitialsChanged);
    Set(userName_, account ? account->UserName : QString(), &AccountViewModel::UserNameChanged);
    QString tenant = settings_.Current().TenantId.value_or(QString());
    if (IsBlank(tenant) && account)
        tenant = account->TenantId;
    Set(tenantText_, IsBlank(tenant) ? QString() : QStringLiteral("Tenant ") + tenant,
        &AccountViewModel::TenantTextChanged);
    SetError(QString());
    Set(isSignedIn_, true, &AccountViewModel::IsSignedInChanged);
}

void AccountViewModel::SetSignedOut() {
    Set(accountText_, NotSignedIn, &AccountViewModel::AccountTextChanged);
    Set(initials_, QString(), &AccountViewModel::InitialsChanged);
    Set(userName_, QString(), &AccountViewModel::UserNameChanged);
    Set(tenantText_, QString(), &AccountViewModel::TenantTextChanged);
    Set(isSignedIn_, false, &AccountViewModel::IsSignedInChanged);
}

QFuture<void> AccountViewModel::RefreshAsync(std::stop_token stop) {
    auto credential = credential_;
    return Async::Then(Async::Run([credential, stop] { credential->Forget(stop); }), this, [this, credential, stop] {
        emit UsesAzureCliChanged();
        if (UsesAzureCli()) {
            SetSignedIn(QStringLiteral("Signed in through az login"), std::nullopt);
            return Async::Ready();
        }
        return Async::Then(Async::Run([credential, stop] { return credential->GetAccount(stop); }), this,
                           [this](const std::optional<SignInAccount>& account) {
                               if (account)
                                   SetSignedIn(SignedInAs + account->UserName, account);
                               else
                                   SetSignedOut();
                           });
    });
}

QFuture<void> AccountViewModel::SignInAsync(std::stop_token stop) {
    if (UsesAzureCli()) {
        SetError(
            QStringLiteral("Vantrel is set to use az login. Run az login in a terminal to change who is signed in."));
        return Async::Ready();
    }
    SetBusy(true);
    SetError(QString());
    auto promise = Async::StartedPromise();
    auto credential = credential_;
    Async::Handle(Async::Run([credential, stop] { return credential->SignIn(stop); }), this,
                  [this, promise](const QFuture<SignInAccount>& done) {
                      QString error;
                      try {
                          const SignInAccount account = Async::ResultOf(done);
                          SetSignedIn(SignedInAs + account.UserName, account);
                      } catch (const OperationCanceledException&) {
                      } catch (...) {
                          error = QStringLiteral("Sign in failed: ") + Errors::ErrorText::Short(std::current_exception());
                      }
                      SetError(error);
                      SetBusy(false);
                      promise->finish();
                  });
    return promise->future();
}

QFuture<void> AccountViewModel::SignOutAsync() {
    if (UsesAzureCli()) {
        SetError(QStringLiteral("Vantrel is set to use az login. Run az logout in a terminal to sign out."));
        return Async::Ready();
    }
    auto credential = credential_;
    return Async::Then(Async::Run([credential] { credential->SignOut(); }), this, [this] { SetSignedOut(); });
}

}  // namespace Vantrel::Desktop::ViewModels
