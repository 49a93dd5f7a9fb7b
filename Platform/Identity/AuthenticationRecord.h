#pragma once
// The remembered browser sign-in: who signed in, where and with which client.
// It holds no token; the tokens are in the persistent token cache, found by
// the home account id.

#include "Platform/Types/VantrelException.h"

#include <QByteArray>
#include <QString>

namespace Vantrel::Platform::Identity {

struct AuthenticationRecord {
    QString Username;       // the account's sign-in name
    QString Authority;      // the authority host's name, e.g. login.microsoftonline.com
    QString HomeAccountId;  // "<object id>.<home tenant id>"
    QString TenantId;       // the tenant signed in to
    QString ClientId;       // the application that signed in
    QString Version = QStringLiteral("1.0");

    bool operator==(const AuthenticationRecord&) const = default;
};

// Text that is not a serialised authentication record.
class AuthenticationRecordFormatException : public VantrelException {
public:
    using VantrelException::VantrelException;
};

namespace AuthenticationRecordJson {

// Longest serialised record read, and longest member.
constexpr qsizetype MaxBytes = 64 * 1024;
constexpr qsizetype MaxMemberLength = 4096;

// A JSON object with "username", "authority", "homeAccountId", "tenantId",
// "clientId" and "version", in that order, indented by two, UTF-8, ending
// with a line feed.
QByteArray Serialize(const AuthenticationRecord& record);
// Reads what Serialize wrote; members may come in any order, missing ones
// read as empty and others are ignored. AuthenticationRecordFormatException
// when the text is not a JSON object, a member is not a string or anything
// is longer than the limits above.
AuthenticationRecord Deserialize(const QByteArray& bytes);

}  // namespace AuthenticationRecordJson

}  // namespace Vantrel::Platform::Identity
