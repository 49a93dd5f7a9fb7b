#pragma once
// What the connection layer knows of Azure SQL: the server DNS suffix of the
// public cloud, and the resources and Entra ID authorities it hands tokens
// for. A server names both in its login reply; a token asked for anything
// else (another Azure service such as Resource Manager) could be used in the
// user's name, so none is asked for.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace Vantrel::Sql::AzureSql {

// Azure SQL Database servers of the public cloud are <name> + this.
inline constexpr QStringView ServerDnsSuffix = u".database.windows.net";

// The server DNS suffixes of every Azure cloud, lower case: the public
// cloud, US government, China, and Germany's former cloud.
inline constexpr std::array<QStringView, 4> ServerDnsSuffixes = {
    ServerDnsSuffix,
    u".database.usgovcloudapi.net",
    u".database.chinacloudapi.cn",
    u".database.cloudapi.de",
};

// Whether a server name as a user types it names an Azure SQL Database
// server of any cloud: trimmed and lower-cased, without a "tcp:" prefix and
// without a "," and port, it ends with one of ServerDnsSuffixes.
bool IsServer(const QString& name);

// When `resource` is Azure SQL's token audience (https://database.windows.net/
// or a sovereign cloud's equivalent, with or without the final "/"), the
// scope to ask for: "https://<that host>/.default", written from the known
// host rather than from the server's spelling of it. Nothing otherwise.
std::optional<QString> SqlScope(const QString& resource);

// The tenant an authority address's path names: its first segment, or empty
// text for "common", "organizations" or an empty path.
QString TenantOfPath(const QString& path);

// When `authority` is an https address on a known Entra ID authority host
// (public, US government and China clouds), its tenant as TenantOfPath gives
// it. Nothing otherwise.
std::optional<QString> EntraTenant(const QString& authority);

}  // namespace Vantrel::Sql::AzureSql
