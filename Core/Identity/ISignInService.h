#pragma once
// Entra ID sign-in as the rest of the application sees it: token credentials
// for database work and Resource Graph, the interactive browser sign-in, the
// remembered account and signing out. SignInService is the real one; tests
// and the desktop layer's view models may use their own.

#include "Core/Identity/TokenCredential.h"
#include "Platform/Types/RecordText.h"
#include "Platform/Types/VantrelException.h"

#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

namespace Vantrel::Core::Identity {

// The signed-in account: who and in which tenant. Equal when both texts are
// equal, ordinally.
struct SignInAccount {
    QString UserName;
    QString TenantId;

    // "SignInAccount { UserName = ..., TenantId = ... }"
    static constexpr auto MemberList() {
        using R = SignInAccount;
        const std::tuple members{
            Platform::Member(u"UserName", &R::UserName),
            Platform::Member(u"TenantId", &R::TenantId),
        };
        return Platform::ListMembers(u"SignInAccount", members);
    }
    VANTREL_RECORD(SignInAccount)
};

// No remembered sign-in while the credential may not prompt.
class SignInRequiredException : public VantrelException {
public:
    SignInRequiredException() : VantrelException(QStringLiteral("Sign in to Vantrel first.")) {}
};

class ISignInService {
public:
    virtual ~ISignInService() = default;

    // A token credential for later token requests: the Azure CLI's login when
    // `useAzureCli`, else the remembered browser sign-in (which may open the
    // browser only when prompting is allowed). Raises SignInRequiredException
    // when there is no remembered sign-in and prompting is off.
    virtual std::shared_ptr<TokenCredential> GetCredential(bool useAzureCli, std::stop_token stop) = 0;

    // Interactive browser sign-in; remembers and returns the account.
    virtual SignInAccount SignIn(std::stop_token stop) = 0;

    // The remembered account, or nothing.
    virtual std::optional<SignInAccount> GetAccount(std::stop_token stop) = 0;

    // Forgets the remembered sign-in: true when there was one.
    virtual bool SignOut() = 0;

protected:
    ISignInService() = default;
    ISignInService(const ISignInService&) = default;
    ISignInService& operator=(const ISignInService&) = default;
};

}  // namespace Vantrel::Core::Identity
