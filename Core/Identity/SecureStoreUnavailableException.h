#pragma once

#include "Platform/Types/VantrelException.h"

#include <exception>

namespace Vantrel::Core::Identity {

// The system's secure store (the Secret Service keyring) cannot be reached.
// Raise it inside the handler of the underlying failure: that failure is
// kept as the nested (inner) exception.
class SecureStoreUnavailableException : public VantrelException, public std::nested_exception {
public:
    static constexpr const char* Text =
        "Vantrel keeps your sign-in in the system's secure store, and it cannot be reached. On Linux, install "
        "and unlock a keyring such as gnome-keyring (libsecret), or use your az login instead: add --cli, or "
        "turn on Vantrel: Use Azure CLI in VS Code.";

    SecureStoreUnavailableException() : VantrelException(QString::fromUtf8(Text)) {}
};

}  // namespace Vantrel::Core::Identity
