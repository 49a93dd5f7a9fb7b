/*
 * Makes the random and hashed texts of a sign-in, all in one encoding that can stand in a URL as
 * it is.
 */
#include "Platform/Identity/Pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace Vantrel::Platform::Identity::Pkce {
namespace {

constexpr auto Base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray RandomText() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->generate(words.begin(), words.end());
    return QByteArray(reinterpret_cast<const char*>(words.data()), sizeof words).toBase64(Base64Url);
}

}  // namespace

QByteArray NewVerifier() { return RandomText(); }

QByteArray Challenge(const QByteArray& verifier) {
    // The hash covers the verifier's encoded text, the form in which it is sent, not the 32 bytes
    // behind it.
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256).toBase64(Base64Url);
}

QByteArray NewState() { return RandomText(); }

}  // namespace Vantrel::Platform::Identity::Pkce
