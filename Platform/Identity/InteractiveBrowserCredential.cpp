/*
 * Hands out tokens for one remembered account, from the cache, with a refresh token or through a
 * browser sign-in. GetToken settles the tenant, tries Silent, and turns to SignIn only when that
 * gives nothing or is refused and the options allow the browser; Authenticate goes straight to
 * SignIn. New tokens from either path pass through Keep, which stores them before they are
 * returned. SignIn then replaces account_, from which later requests start; lock_ guards it only
 * while it is copied or set, not during network calls or the wait for the browser.
 */
#include "Platform/Identity/InteractiveBrowserCredential.h"

#include "Platform/Identity/IdentityExceptions.h"
#include "Platform/Identity/IdentityNames.h"
#include "Platform/Identity/LoopbackRedirectListener.h"
#include "Platform/Identity/OutsideText.h"
#include "Platform/Identity/Pkce.h"

#include <QDateTime>

namespace Vantrel::Platform::Identity {
namespace {

// Tenant names that stand for "the account's own tenant" rather than one
// tenant: tokens got through them are filed under the tenant that issued
// them.
bool IsTenantAlias(const QString& tenant) {
    return tenant.compare(QStringLiteral("organizations"), Qt::CaseInsensitive) == 0 ||
           tenant.compare(QStringLiteral("common"), Qt::CaseInsensitive) == 0 ||
           tenant.compare(QStringLiteral("consumers"), Qt::CaseInsensitive) == 0;
}

// Must be called inside the handler for the cache failure: the exception's std::nested_exception
// base captures whatever is being handled when it is constructed, which puts the cause in the
// chain.
[[noreturn]] void ThrowCacheFailure() {
    throw AuthenticationFailedException(QStringLiteral(
        "Sign-in could not keep its tokens in the system's secure store. Unlock the keyring (such as gnome-keyring) "
        "and try again."));
}

}  // namespace

// Members are initialised in the order they are declared, so options_ already holds the moved
// options when endpoint_, cache_ and account_ read from it.
InteractiveBrowserCredential::InteractiveBrowserCredential(InteractiveBrowserCredentialOptions options)
        : options_(std::move(options)),
          endpoint_(options_.AuthorityHost, options_.ClientId, options_.Client),
          cache_(options_.TokenCacheName),
          account_(options_.Record) {
    CheckedTenantId(options_.TenantId);
    // With the default filled in here, SignIn can call OpenUrl without testing it.
    if (!options_.OpenUrl)
        options_.OpenUrl = SystemBrowser();
}

// Returns a copy, so callers can go on with it without holding the lock while another thread signs
// in.
std::optional<AuthenticationRecord> InteractiveBrowserCredential::Account() const {
    std::lock_guard guard(lock_);
    return account_;
}

QString InteractiveBrowserCredential::TenantFor(const TokenRequestContext& context) const {
    const std::optional<AuthenticationRecord> account = Account();
    // Once someone has signed in, their tenant replaces the configured one. With "organizations"
    // configured and an account in tenant T, a request that names no tenant goes to T.
    const QString own = account && !account->TenantId.isEmpty() ? account->TenantId : options_.TenantId;
    const QString asked = context.TenantId.trimmed();
    // The account's tenant may come from a remembered record, which the constructor did not check,
    // so it is checked here before use.
    if (asked.isEmpty() || asked.compare(own, Qt::CaseInsensitive) == 0)
        return CheckedTenantId(own);
    // Checked before the list is consulted, so even "*" admits only well-formed tenants.
    CheckedTenantId(asked);
    if (options_.AdditionallyAllowedTenants.contains(QStringLiteral("*")) ||
        options_.AdditionallyAllowedTenants.contains(asked, Qt::CaseInsensitive))
        return asked;
    throw IdentityArgumentException(QStringLiteral("This sign-in may not ask for tokens in tenant ") + asked +
                                    QStringLiteral(". Allow the tenant, or sign in to it."));
}

AuthenticationRecord InteractiveBrowserCredential::Authenticate(const TokenRequestContext& context,
                                                                std::stop_token stop) {
    if (context.Scopes.isEmpty())
        throw IdentityArgumentException(QStringLiteral("A sign-in needs at least one scope."));
    const QString tenant = TenantFor(context);
    try {
        // The token can be dropped here because Keep has already stored it in the cache, where
        // GetToken looks first.
        return SignIn(tenant, context.Scopes, stop).record;
    } catch (const CachePersistenceException&) {
        ThrowCacheFailure();
    }
}

AccessToken InteractiveBrowserCredential::GetToken(const TokenRequestContext& context, std::stop_token stop) {
    if (stop.stop_requested())
        throw OperationCanceledException();
    if (context.Scopes.isEmpty())
        throw IdentityArgumentException(QStringLiteral("A token request needs at least one scope."));
    const QString tenant = TenantFor(context);
    try {
        // Keeps the refusal alive beyond its handler, so that it can become the cause of a later
        // exception.
        std::exception_ptr refused;
        if (const std::optional<AuthenticationRecord> account = Account()) {
            try {
                if (std::optional<AccessToken> token = Silent(*account, tenant, context.Scopes, stop))
                    return *token;
            } catch (const TokenRefusedException&) {
                refused = std::current_exception();
            }
        }
        if (options_.DisableAutomaticAuthentication) {
            // Nothing was refused: there was no account, or no usable token for it, so the
            // exception has no cause to nest.
            if (!refused)
                throw AuthenticationRequiredException();
            try {
                // Thrown again only to make it the exception being handled, so that
                // AuthenticationRequiredException captures it as nested.
                std::rethrow_exception(refused);
            } catch (const TokenRefusedException&) {
                throw AuthenticationRequiredException();
            }
        }
        return SignIn(tenant, context.Scopes, stop).token;
    } catch (const CachePersistenceException&) {
        ThrowCacheFailure();
    }
}

std::optional<AccessToken> InteractiveBrowserCredential::Silent(const AuthenticationRecord& account,
                                                                const QString& tenant, const QStringList& scopes,
                                                                std::stop_token stop) {
    // Cache entries are filed by home account id, so a record without one cannot lead to a token.
    if (account.HomeAccountId.isEmpty())
        return std::nullopt;
    const TokenOwner owner{endpoint_.Environment(), endpoint_.ClientId(), account.HomeAccountId};
    // The cache is asked for a token that outlasts the margin: at 12:00 it must be good until
    // 12:05.
    const QDateTime goodUntil = QDateTime::currentDateTimeUtc().addSecs(
        std::chrono::duration_cast<std::chrono::seconds>(RefreshMargin).count());
    if (const std::optional<CachedAccessToken> cached = cache_.FindAccessToken(owner, tenant, scopes, goodUntil))
        return AccessToken{cached->Secret, QDateTime::fromSecsSinceEpoch(cached->ExpiresOn, Qt::UTC)};
    const std::optional<QString> refreshToken = cache_.FindRefreshToken(owner, tenant);
    if (!refreshToken)
        return std::nullopt;
    // A TokenRefusedException from here is caught in GetToken, which then decides between the
    // browser and a failure.
    const TokenResponse response = endpoint_.Refresh(tenant, *refreshToken, scopes, stop);
    return Keep(owner, tenant, scopes, response);
}

InteractiveBrowserCredential::Interactive InteractiveBrowserCredential::SignIn(const QString& tenant,
                                                                               const QStringList& scopes,
                                                                               std::stop_token stop) {
    // Made first because its redirect address goes into the authorize address. It must live until
    // the code is redeemed, where the same address is given again.
    LoopbackRedirectListener listener;
    // The verifier stays in this process until the code is redeemed; the browser's address carries
    // only the challenge derived from it.
    const QByteArray verifier = Pkce::NewVerifier();
    const QByteArray state = Pkce::NewState();
    const QUrl authorize =
        endpoint_.AuthorizeUrl(tenant, scopes, listener.RedirectUri(), state, Pkce::Challenge(verifier));
    try {
        // Failures of the program's own type pass with their own message. Other standard
        // exceptions are replaced by one that tells the user what to do and nests the original.
        options_.OpenUrl(authorize);
    } catch (const VantrelException&) {
        throw;
    } catch (const std::exception&) {
        throw AuthenticationFailedException(QStringLiteral(
            "The browser could not be opened to sign in. Check the desktop's web browser, or use the Azure CLI "
            "login instead."));
    }

    const RedirectRequest answer = listener.Wait(state, stop);
    // The error is looked at before the code, so a refusal is reported with its reason rather than
    // as a missing code. Its text comes from outside and goes through OneLine before it is shown.
    if (answer.Error)
        throw AuthenticationFailedException(QStringLiteral("Entra ID did not sign you in (") +
                                            OutsideText::OneLine(*answer.Error) +
                                            (answer.ErrorDescription && !answer.ErrorDescription->trimmed().isEmpty()
                                                 ? QStringLiteral(": ") + OutsideText::OneLine(*answer.ErrorDescription)
                                                 : QString()) +
                                            QStringLiteral("). Try again."));
    if (!answer.Code || answer.Code->isEmpty())
        throw AuthenticationFailedException(
            QStringLiteral("The browser came back without a sign-in code. Sign in again."));

    const TokenResponse response =
        endpoint_.RedeemCode(tenant, *answer.Code, listener.RedirectUri(), verifier, scopes, stop);
    // Without an account there is no owner to file the tokens under, so this comes before anything
    // is stored.
    const std::optional<SignedInAccount> signedIn = TokenResponseJson::ParseAccount(response);
    if (!signedIn)
        throw AuthenticationFailedException(
            QStringLiteral("Entra ID's answer did not say who signed in. Sign in again."));

    // A sign-in through "common" by an account of tenant T is filed under T, the tenant that
    // TenantFor then gives for later requests. If the answer's tenant is not well formed, the name
    // asked for is kept.
    const QString issuedIn = IsTenantAlias(tenant) && IsTenantId(signedIn->TenantId) ? signedIn->TenantId : tenant;
    const TokenOwner owner{endpoint_.Environment(), endpoint_.ClientId(), signedIn->HomeAccountId};
    Interactive result;
    // Comes before account_ is replaced: if storing throws, the earlier account stays in use.
    result.token = Keep(owner, issuedIn, scopes, response);
    result.record = {signedIn->Username, endpoint_.Environment(), signedIn->HomeAccountId,
                     signedIn->TenantId, endpoint_.ClientId(),    QStringLiteral("1.0")};
    std::lock_guard guard(lock_);
    account_ = result.record;
    return result;
}

AccessToken InteractiveBrowserCredential::Keep(const TokenOwner& owner, const QString& tenant,
                                               const QStringList& scopes, const TokenResponse& response) {
    // Whole seconds, as the cache keeps it: a token reads the same fresh and
    // from the cache.
    const QDateTime expiresOn =
        QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + response.ExpiresIn, Qt::UTC);
    // Stored before it is returned, so when Store throws the caller gets the failure and no token.
    cache_.Store(owner, tenant, scopes, response.AccessToken, expiresOn, response.RefreshToken);
    return AccessToken{response.AccessToken, expiresOn};
}

}  // namespace Vantrel::Platform::Identity
