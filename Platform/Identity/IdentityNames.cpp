/*
 * Decides by length and allowed characters whether a text may be used as a tenant, scope, client
 * id or authority host. The yes-or-no tests do the work, and the checking functions for tenants
 * and client ids build on them, returning the text unchanged or throwing with a shortened copy of
 * it in the message. The authority host is instead trimmed, parsed and returned as a QUrl. Nothing
 * is kept between calls.
 */
#include "Platform/Identity/IdentityNames.h"

#include "Platform/Identity/IdentityExceptions.h"

namespace Vantrel::Platform::Identity {
namespace {

constexpr qsizetype MaxShown = 80;

// The ranges are spelled out because QChar's own letter and digit tests accept other scripts too.
bool IsAsciiLetterOrDigit(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool IsHexDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

bool IsDnsLabel(QStringView label) {
    if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
        return false;
    for (const QChar c : label) {
        if (!IsAsciiLetterOrDigit(c) && c != u'-')
            return false;
    }
    return true;
}

// A setting's text as a failure message may show it: bounded, and with
// control characters made visible.
QString Shown(const QString& text) {
    QString shown = text.left(MaxShown);
    for (QChar& c : shown) {
        // Format characters include invisible direction marks, which could reorder the message on
        // screen.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u'?';
    }
    // A text of 80 characters is shown whole; one of 81 is cut to 80 and gets "...".
    return text.size() > MaxShown ? shown + QStringLiteral("...") : shown;
}

}  // namespace

bool IsGuid(const QString& text) {
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The dashes of the 8-4-4-4-12 form: 8, then 8+1+4 = 13, 18 and 23, which leaves the last
        // 12 digits at 24 to 35.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != u'-' : !IsHexDigit(text[i]))
            return false;
    }
    return true;
}

bool IsTenantId(const QString& text) {
    if (IsGuid(text))
        return true;
    if (text.isEmpty() || text.size() > 253)
        return false;
    // split keeps empty parts, so a doubled, leading or trailing dot yields an empty label and is
    // refused.
    for (const QStringView label : QStringView(text).split(u'.')) {
        if (!IsDnsLabel(label))
            return false;
    }
    return true;
}

QString CheckedTenantId(const QString& text) {
    if (!IsTenantId(text))
        throw IdentityArgumentException(QStringLiteral("\"") + Shown(text) +
                                        QStringLiteral("\" is not a tenant. Give the tenant's ID (a GUID) or its "
                                                       "domain name, such as contoso.onmicrosoft.com."));
    return text;
}

bool IsCliScope(const QString& text) {
    if (text.isEmpty() || text.size() > 512 || text.front() == u'-')
        return false;
    for (const QChar c : text) {
        if (!IsAsciiLetterOrDigit(c) && c != u':' && c != u'/' && c != u'.' && c != u'_' && c != u'-')
            return false;
    }
    return true;
}

QString CheckedClientId(const QString& text) {
    if (!IsGuid(text))
        throw IdentityArgumentException(QStringLiteral("\"") + Shown(text) +
                                        QStringLiteral("\" is not a client ID. Give the application's client ID, "
                                                       "a GUID."));
    return text;
}

QUrl CheckedAuthorityHost(const QString& text) {
    QString trimmed = text.trimmed();
    // Only one slash is dropped. With two, the path left over is "/" and the address is refused
    // below.
    if (trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const QUrl url(trimmed, QUrl::StrictMode);
    // Refusing user info matters because in "name@host" the part before the "@" can look like the
    // host while the request goes elsewhere.
    const bool valid = url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty() &&
                       url.userInfo().isEmpty() && url.path().isEmpty() && !url.hasQuery() && !url.hasFragment();
    if (!valid)
        throw IdentityArgumentException(QStringLiteral("\"") + Shown(text) +
                                        QStringLiteral("\" is not an authority host. Give an address such as "
                                                       "https://login.microsoftonline.com: https, a host name and "
                                                       "nothing else."));
    return url;
}

}  // namespace Vantrel::Platform::Identity
