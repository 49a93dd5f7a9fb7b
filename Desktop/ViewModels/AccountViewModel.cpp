#include "Desktop/ViewModels/AccountViewModel.h"

#include "Core/Async/Async.h"
#include "Core/Identity/ISignInService.h"
#include "Desktop/Errors/ErrorText.h"
#include "Desktop/Settings/SettingsStore.h"
#include "Desktop/ViewModels/CredentialSlot.h"

#include <QThread>

#include <stdexcept>

namespace Vantrel::Desktop::ViewModels {

namespace Async = Core::Async;
using Core::Identity::SignInAccount;

namespace {

const QString NotSignedIn = QStringLiteral("Not signed in");
const QString SignedInAs = QStringLiteral("Signed in as ");

bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

}  // namespace

AccountViewModel::AccountViewModel(std::shared_ptr<Core::Identity::ISignInService> service,
                                   Settings::SettingsStore& settings, QObject* parent)
        : ViewModelBase(parent),
          service_(std::move(service)),
          settings_(settings),
          slot_(CredentialSlot::Make()),
          accountText_(NotSignedIn) {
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
    return Async::Then(ForgetCredentialAsync(stop), this, [this, stop] {
        emit UsesAzureCliChanged();
        if (UsesAzureCli()) {
            SetSignedIn(QStringLiteral("Signed in through az login"), std::nullopt);
            return Async::Ready();
        }
        auto service = service_;
        return Async::Then(Async::Run([service, stop] { return service->GetAccount(stop); }), this,
                           [this](const std::optional<SignInAccount>& account) {
                               if (account)
                                   SetSignedIn(SignedInAs + account->UserName, account);
                               else
                                   SetSignedOut();
                           });
    });
}

QFuture<void> AccountViewModel::SignInAsync(std::stop_token stop) {
    auto promise = Async::StartedPromise();
    QFuture<void> future = promise->future();
    if (UsesAzureCli()) {
        SetError(
            QStringLiteral("Vantrel is set to use az login. Run az login in a terminal to change who is signed in."));
        promise->finish();
        return future;
    }
    SetBusy(true);
    SetError(QString());
    // Ends the operation with `error` (none: no message).
    auto end = [this, promise](const QString& error) {
        SetError(error);
        SetBusy(false);
        promise->finish();
    };
    const auto signIn = [this, stop, end](CredentialSlot::Lease lease) {
        auto held = std::make_shared<CredentialSlot::Lease>(std::move(lease));
        auto service = service_;
        Async::Handle(Async::Run([service, stop] { return service->SignIn(stop); }), this,
                      [this, held, end](const QFuture<SignInAccount>& done) {
                          QString error;
                          try {
                              const SignInAccount account = Async::ResultOf(done);
                              cached_.reset();
                              SetSignedIn(SignedInAs + account.UserName, account);
                          } catch (const OperationCanceledException&) {
                          } catch (...) {
                              error = QStringLiteral("Sign in failed: ") +
                                      Errors::ErrorText::Short(std::current_exception());
                          }
                          held->Release();
                          end(error);
                      });
    };
    slot_->AcquireAsync(this, stop, signIn, [end] { end(QString()); });
    return future;
}

QFuture<void> AccountViewModel::SignOutAsync() {
    if (UsesAzureCli()) {
        SetError(QStringLiteral("Vantrel is set to use az login. Run az logout in a terminal to sign out."));
        return Async::Ready();
    }
    return Async::Then(ForgetCredentialAsync(), this, [this] {
        auto service = service_;
        return Async::Then(Async::Run([service] { service->SignOut(); }), this, [this] { SetSignedOut(); });
    });
}

std::shared_ptr<Core::Identity::TokenCredential> AccountViewModel::GetCredential(std::stop_token stop) {
    if (QThread::currentThread() == thread())
        throw std::logic_error("AccountViewModel::GetCredential blocks; call it from a worker thread.");
    CredentialSlot::Lease lease = slot_->Acquire(stop);
    if (!cached_)
        cached_ = service_->GetCredential(settings_.Current().UseAzureCli, stop);
    return cached_;
}

QFuture<void> AccountViewModel::ForgetCredentialAsync(std::stop_token stop) {
    auto promise = Async::StartedPromise();
    QFuture<void> future = promise->future();
    slot_->AcquireAsync(
        this, std::move(stop),
        [this, promise](CredentialSlot::Lease lease) {
            cached_.reset();
            lease.Release();
            promise->finish();
        },
        [promise] {
            promise->setException(std::make_exception_ptr(OperationCanceledException()));
            promise->finish();
        });
    return future;
}

}  // namespace Vantrel::Desktop::ViewModels
