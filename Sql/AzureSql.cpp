#include "Sql/AzureSql.h"

#include "Platform/Types/InvariantText.h"

#include <QUrl>

#include <array>

namespace Vantrel::Sql::AzureSql {

namespace {

constexpr std::array<QStringView, 3> SqlResourceHosts = {
    u"database.windows.net",        // public cloud
    u"database.usgovcloudapi.net",  // US government
    u"database.chinacloudapi.cn",   // China
};

constexpr std::array<QStringView, 6> AuthorityHosts = {
    u"login.microsoftonline.com",         // public cloud
    u"login.windows.net",                 // public cloud, the name SQL servers announce
    u"login.microsoft.com",               // public cloud
    u"login.microsoftonline.us",          // US government
    u"login.chinacloudapi.cn",            // China
    u"login.partner.microsoftonline.cn",  // China
};

// An absolute https address without user, password or other port, whose host is one of `hosts`.
template <size_t N>
bool IsHttpsOn(const QString& text, const std::array<QStringView, N>& hosts, QUrl& url) {
    url = QUrl(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme().compare(u"https", Qt::CaseInsensitive) != 0)
        return false;
    if (!url.userInfo().isEmpty() || (url.port() != -1 && url.port() != 443))
        return false;
    const QString host = url.host();  // lower case
    for (QStringView known : hosts)
        if (host == known)
            return true;
    return false;
}

}  // namespace

std::optional<QString> SqlScope(const QString& resource) {
    QUrl url;
    if (!IsHttpsOn(resource, SqlResourceHosts, url))
        return std::nullopt;
    const QString path = url.path();
    if ((!path.isEmpty() && path != u"/") || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    return QStringLiteral("https://") + url.host() + QStringLiteral("/.default");
}

QString TenantOfPath(const QString& path) {
    const QString segment = path.section(u'/', 0, 0, QString::SectionSkipEmpty);
    if (segment.compare(u"common", Qt::CaseInsensitive) == 0 ||
        segment.compare(u"organizations", Qt::CaseInsensitive) == 0)
        return QString();
    return segment;
}

std::optional<QString> EntraTenant(const QString& authority) {
    QUrl url;
    if (!IsHttpsOn(authority, AuthorityHosts, url) || url.hasFragment())
        return std::nullopt;
    return TenantOfPath(url.path());
}

bool IsServer(const QString& name) {
    QString server = Platform::InvariantText::ToLower(name.trimmed());
    if (server.startsWith(u"tcp:"))
        server.remove(0, 4);
    if (const qsizetype comma = server.indexOf(u','); comma >= 0)
        server.truncate(comma);  // and the port behind it
    for (QStringView suffix : ServerDnsSuffixes)
        if (server.endsWith(suffix))
            return true;
    return false;
}

}  // namespace Vantrel::Sql::AzureSql
