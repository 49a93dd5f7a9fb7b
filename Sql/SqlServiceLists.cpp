// What the database-picking window asks before a database is chosen: the
// connection test and the two database lists.

#include "Core/Resources/ResourceGraphService.h"
#include "Platform/Tds/SqlCommand.h"
#include "Sql/AzureSql.h"
#include "Sql/ReaderText.h"
#include "Sql/SqlFailures.h"
#include "Sql/SqlService.h"

namespace Vantrel::Sql {

using Platform::Tds::SqlCommand;
using Platform::Tds::SqlConnection;
using Platform::Tds::SqlDataReader;

// A report comes back only after both the sign-in and a query have succeeded; a failure in either
// leaves as an exception from Open or the reader.
SqlConnectionReport SqlService::Test(const SqlTarget& target, std::stop_token stop) {
    std::unique_ptr<SqlConnection> connection = Open(target, stop);
    SqlCommand command(*connection,
                       QStringLiteral("SELECT CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)), "
                                      "CAST(SERVERPROPERTY('Edition') AS nvarchar(128)), SUSER_SNAME(), DB_NAME()"));
    std::unique_ptr<SqlDataReader> reader = command.ExecuteReader(stop);
    reader->Read(stop);  // always one row
    // DB_NAME() gives the name as the server holds it, and the target's own text stands in when
    // that is null. Server stays as the user typed it. The columns have to be read before the
    // reader is closed.
    SqlConnectionReport report{target.Server, reader->IsDBNull(3) ? target.Database : reader->GetString(3),
                               TextOrEmpty(*reader, 2), TextOrEmpty(*reader, 0), TextOrEmpty(*reader, 1)};
    reader->Close(stop);
    return report;
}

// Works on a copy aimed at master, so the caller's target is unchanged and its Database may still
// be blank, which BuildConnectionString would refuse.
Platform::SharedList<QString> SqlService::GetServerDatabases(const SqlTarget& target, std::stop_token stop) {
    SqlTarget master = target;
    master.Database = QStringLiteral("master");
    std::unique_ptr<SqlConnection> connection = Open(master, stop);
    // Ids 1 to 4 are the system databases, and state 0 is ONLINE, so databases that are offline or
    // restoring are left out.
    SqlCommand command(*connection,
                       QStringLiteral("SELECT name FROM sys.databases WHERE database_id > 4 AND state = 0 AND name "
                                      "NOT IN (N'master', N'tempdb', N'model', N'msdb') ORDER BY name"));
    std::unique_ptr<SqlDataReader> reader = command.ExecuteReader(stop);
    std::vector<QString> names;
    while (reader->Read(stop))
        names.push_back(reader->GetString(0));
    reader->Close(stop);
    return names;
}

const QString& SqlService::AzureDatabasesQuery() {
    // Both sides of the server join are lower-cased because the join compares its keys exactly,
    // while resource ids vary in letter case. The outer joins keep a database whose server or
    // subscription row is not visible to the account; those columns then arrive without text,
    // which GetAzureDatabases makes up for.
    static const QString query =
        QStringList{
            QStringLiteral("resources"),
            QStringLiteral("| where type =~ \"microsoft.sql/servers/databases\" and name !~ \"master\""),
            QStringLiteral("| extend serverId = tolower(tostring(split(id, \"/databases/\")[0]))"),
            QStringLiteral(
                "| join kind=leftouter (resources | where type =~ \"microsoft.sql/servers\" | project serverId "
                "= tolower(id), serverName = name, serverHost = "
                "tostring(properties.fullyQualifiedDomainName)) on serverId"),
            QStringLiteral(
                "| join kind=leftouter (resourcecontainers | where type =~ "
                "\"microsoft.resources/subscriptions\" | project subscriptionId, subscriptionName = name) on "
                "subscriptionId"),
            QStringLiteral("| project id, name, serverName, serverHost, location, resourceGroup, subscriptionId, "
                           "subscriptionName, tenantId, serviceObjective = "
                           "tostring(properties.currentServiceObjectiveName)"),
            QStringLiteral("| order by serverName asc, name asc"),
        }
            .join(u'\n');
    return query;
}

// For ".../Microsoft.Sql/servers/shop/databases/orders" this takes the text between "/servers/"
// and the next slash, "shop". An id that ends after the server's name gives the rest of the text.
QString SqlService::ServerNameFromId(const QString& resourceId) {
    static const QString marker = QStringLiteral("/servers/");
    const qsizetype at = resourceId.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const qsizetype from = at + marker.size();
    const qsizetype end = resourceId.indexOf(u'/', from);
    return end < 0 ? resourceId.mid(from) : resourceId.mid(from, end - from);
}

QString SqlService::GetText(const nlohmann::ordered_json& row, const QString& member) {
    if (member.isEmpty())
        throw ArgumentException(QStringLiteral("Name the member to read."), QStringLiteral("name"));
    if (!row.is_object())
        return QString();
    const auto found = row.find(member.toStdString());
    // A column left null by an outer join ends here too and reads as "".
    if (found == row.end() || !found->is_string())
        return QString();
    return QString::fromStdString(found->get<std::string>());
}

std::shared_ptr<Core::Resources::IResourceGraphService> SqlService::ResourceGraph() {
    // Held while the client is made, so that simultaneous first listings share one. If
    // GetCredential throws, the field stays empty and the next listing tries again. The query
    // itself runs after the lock is released.
    std::lock_guard lock(resourceGraphMutex_);
    if (!resourceGraph_) {
        std::shared_ptr<Core::Identity::TokenCredential> credential = GetCredential();
        resourceGraph_ = resourceGraphFactory_
                             ? resourceGraphFactory_(std::move(credential))
                             : std::make_shared<Core::Resources::ResourceGraphService>(std::move(credential));
    }
    return resourceGraph_;
}

Platform::SharedList<SqlDatabaseInfo> SqlService::GetAzureDatabases(const std::optional<QString>& tenantId,
                                                                    std::stop_token stop) {
    const std::vector<nlohmann::ordered_json> rows = ResourceGraph()->Query(AzureDatabasesQuery(), tenantId, stop);
    std::vector<SqlDatabaseInfo> databases;
    databases.reserve(rows.size());
    for (const nlohmann::ordered_json& row : rows) {
        // One unknown row fails the whole listing, so a changed answer format is not mistaken for
        // a shorter list.
        if (!row.is_object())
            throw InvalidOperationException(QStringLiteral(
                "Azure Resource Graph listed a database in a form Vantrel does not know. Try again later."));
        const QString id = GetText(row, QStringLiteral("id"));
        QString serverName = GetText(row, QStringLiteral("serverName"));
        // The server's row was not joined, so its name is cut from the database's own id.
        if (serverName.isEmpty())
            serverName = ServerNameFromId(id);
        QString host = GetText(row, QStringLiteral("serverHost"));
        // With neither a name nor a host there is no address to connect to, so the row is passed
        // over.
        if (serverName.isEmpty() && host.isEmpty())
            continue;
        // The host is built from the name: "shop" becomes "shop" followed by ServerDnsSuffix. In
        // the opposite case, a host without a name, the name stays empty.
        if (host.isEmpty())
            host = serverName + AzureSql::ServerDnsSuffix.toString();
        databases.push_back(SqlDatabaseInfo{
            host, serverName, GetText(row, QStringLiteral("name")), GetText(row, QStringLiteral("location")),
            GetText(row, QStringLiteral("resourceGroup")), GetText(row, QStringLiteral("subscriptionId")),
            GetText(row, QStringLiteral("subscriptionName")), GetText(row, QStringLiteral("tenantId")),
            GetText(row, QStringLiteral("serviceObjective")), id});
    }
    return databases;
}

}  // namespace Vantrel::Sql
