/*
 * Gives two identity failures their fixed text, so that the code throwing them passes no message
 * and the user always reads what to do next: sign in again or unlock the keyring.
 */
#include "Platform/Identity/IdentityExceptions.h"

namespace Vantrel::Platform::Identity {

AuthenticationRequiredException::AuthenticationRequiredException()
        : VantrelException(QStringLiteral(
              "Authentication required: the remembered sign-in cannot give a token without you. Sign in to Vantrel "
              "again.")) {}

CachePersistenceException::CachePersistenceException()
        : VantrelException(QStringLiteral(
              "The sign-in's token cache cannot be kept in the system's secure store. Unlock the keyring (such as "
              "gnome-keyring) and try again.")) {}

}  // namespace Vantrel::Platform::Identity
