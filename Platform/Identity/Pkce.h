#pragma once
// Proof Key for Code Exchange (RFC 7636, method S256) and the random "state"
// that ties a browser redirect to the request that caused it.

#include <QByteArray>

namespace Vantrel::Platform::Identity::Pkce {

// A fresh code verifier: 32 bytes from the system's strong random source,
// Base64url without padding (43 characters).
QByteArray NewVerifier();
// The S256 challenge of a verifier: Base64url of its SHA-256, no padding.
QByteArray Challenge(const QByteArray& verifier);
// A fresh state value, made like a verifier.
QByteArray NewState();

}  // namespace Vantrel::Platform::Identity::Pkce
