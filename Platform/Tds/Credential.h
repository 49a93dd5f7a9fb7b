#pragma once
// How a connection signs in besides integrated security: a SQL login's name
// and read-only password, or an Entra ID access token fetched on demand.

#include "Platform/Tds/SecureString.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <stop_token>

namespace Vantrel::Platform::Tds {

struct SqlCredential {
    // std::invalid_argument when the user name is blank or the password is
    // missing or not read-only.
    SqlCredential(QString userId, std::shared_ptr<const SecureString> password);
    QString UserId;
    std::shared_ptr<const SecureString> Password;
};

struct AccessToken {
    QString Token;
    QDateTime ExpiresOn;
};

// Called during sign-in when the server asks for an Entra ID token: resource
// is the server's service principal name (for example
// "https://database.windows.net/"), authority the token service's address
// with the tenant ("https://login.microsoftonline.com/<tenant>").
using AccessTokenCallback =
    std::function<AccessToken(const QString& resource, const QString& authority, std::stop_token stop)>;

}  // namespace Vantrel::Platform::Tds
