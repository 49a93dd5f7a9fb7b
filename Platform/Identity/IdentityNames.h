#pragma once
// Checks on the names that end up in sign-in addresses and on the az command
// line: tenants, client ids, scopes and the authority host. Anything that
// could change what an address or a command means is refused before use.

#include <QString>
#include <QUrl>

namespace Vantrel::Platform::Identity {

// A GUID in its 8-4-4-4-12 form (any case).
bool IsGuid(const QString& text);
// A tenant: a GUID, or a DNS name such as contoso.onmicrosoft.com or the
// names "organizations" and "common" (labels of letters, digits and inner
// hyphens, at most 63 characters each, 253 in all).
bool IsTenantId(const QString& text);
// The tenant itself when it is one; IdentityArgumentException otherwise.
QString CheckedTenantId(const QString& text);
// An OAuth scope as the Azure CLI takes it: letters, digits and ":/._-",
// not starting with "-", at most 512 characters.
bool IsCliScope(const QString& text);
// A client id (a GUID); IdentityArgumentException otherwise.
QString CheckedClientId(const QString& text);
// The authority host as an address: "https://", a host, an optional port and
// nothing else (a final "/" is dropped). IdentityArgumentException for any
// other form, plain http included.
QUrl CheckedAuthorityHost(const QString& text);

}  // namespace Vantrel::Platform::Identity
