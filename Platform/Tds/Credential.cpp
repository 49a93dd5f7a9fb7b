#include "Platform/Tds/Credential.h"

#include <stdexcept>

namespace Vantrel::Platform::Tds {

SqlCredential::SqlCredential(QString userId, std::shared_ptr<const SecureString> password)
        : UserId(std::move(userId)), Password(std::move(password)) {
    if (UserId.trimmed().isEmpty())
        throw std::invalid_argument("A SQL login needs a user name.");
    if (!Password)
        throw std::invalid_argument("A SQL login needs a password.");
    if (!Password->IsReadOnly())
        throw std::invalid_argument("A SQL login's password must be made read-only first.");
}

}  // namespace Vantrel::Platform::Tds
