#pragma once
// Failures of the identity layer. Each one that wraps an underlying failure
// is raised inside that failure's handler and keeps it as the nested (inner)
// exception, so callers can walk the chain.

#include "Platform/Types/VantrelException.h"

#include <QString>

#include <exception>
#include <utility>

namespace Vantrel::Platform::Identity {

// A sign-in or token request failed: refused by Entra ID, a broken answer,
// or a token cache that could not be kept.
class AuthenticationFailedException : public VantrelException, public std::nested_exception {
public:
    using VantrelException::VantrelException;
};

// Entra ID refused a code or refresh token in a way that only the user can
// mend ("invalid_grant", "interaction_required" and the like).
class TokenRefusedException : public AuthenticationFailedException {
public:
    TokenRefusedException(const QString& message, QString error)
            : AuthenticationFailedException(message), error_(std::move(error)) {}
    const QString& Error() const noexcept { return error_; }

private:
    QString error_;
};

// A token is needed that only the user can give (no account, or the refresh
// token was refused), and the credential may not open the browser by itself.
// The failure that made the user necessary, if any, is nested.
class AuthenticationRequiredException : public VantrelException, public std::nested_exception {
public:
    AuthenticationRequiredException();
};

// The credential cannot work here at all: the Azure CLI is missing or not
// logged in.
class CredentialUnavailableException : public VantrelException, public std::nested_exception {
public:
    using VantrelException::VantrelException;
};

// The persistent token cache could not be read from or written to the
// system's secure store.
class CachePersistenceException : public VantrelException, public std::nested_exception {
public:
    CachePersistenceException();
};

// A tenant, authority host, scope or client id that may not be used.
class IdentityArgumentException : public VantrelException {
public:
    using VantrelException::VantrelException;
};

}  // namespace Vantrel::Platform::Identity
