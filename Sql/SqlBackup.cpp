#include "Sql/SqlBackup.h"

#include "Platform/Tds/SqlCommand.h"
#include "Sql/AzureSql.h"
#include "Sql/Schema/TableScript.h"

namespace Vantrel::Sql::SqlBackup {

namespace {

using Platform::Tds::SqlCommand;

// The server's default backup folder, or nothing when it reports none.
std::optional<QString> DefaultBackupFolder(Platform::Tds::SqlConnection& connection, std::stop_token stop) {
    SqlCommand query(connection,
                     QStringLiteral("SELECT CAST(SERVERPROPERTY('InstanceDefaultBackupPath') AS nvarchar(4000));"));
    const Platform::RowValue value = query.ExecuteScalar(std::move(stop));
    if (const QString* folder = std::get_if<QString>(&value))
        return *folder;
    return std::nullopt;
}

// The database name with every UTF-16 unit that is not a letter, a decimal
// digit, "_" or "-" replaced by "_", then "-" and the time in UTC, then ".bak".
QString FileName(const QString& database, const Platform::DateTimeOffset& timeStamp) {
    QString name;
    name.reserve(database.size() + 20);
    for (QChar c : database)
        name += c.isLetter() || c.isDigit() || c == u'_' || c == u'-' ? c : QChar(u'_');
    return name + u'-' + timeStamp.UtcDateTime().ToString(u"yyyyMMdd-HHmmss") + QStringLiteral(".bak");
}

QString PathIn(const QString& folder, const QString& fileName) {
    if (folder.endsWith(u'\\') || folder.endsWith(u'/'))
        return folder + fileName;
    return folder + (folder.contains(u'\\') ? u'\\' : u'/') + fileName;
}

}  // namespace

bool CanBackUp(const SqlTarget& target, const std::optional<Schema::ServerInfo>& server) {
    if (server)
        return server->EngineEdition > 0 && server->EngineEdition < 5;
    return !target.Server.trimmed().endsWith(AzureSql::ServerDnsSuffix, Qt::CaseInsensitive);
}

QString BackUp(Platform::Tds::SqlConnection& connection, const QString& database,
               const Platform::DateTimeOffset& timeStamp, std::stop_token stop) {
    const std::optional<QString> folder = DefaultBackupFolder(connection, stop);
    const QString fileName = FileName(database, timeStamp);
    const bool inFolder = folder && !folder->trimmed().isEmpty();
    const QString path = inFolder ? PathIn(*folder, fileName) : fileName;

    SqlCommand backup(connection, QStringLiteral("BACKUP DATABASE ") + Schema::TableScript::Quote(database) +
                                      QStringLiteral(" TO DISK = @file WITH COPY_ONLY, INIT, CHECKSUM;"));
    backup.CommandTimeout = 0;  // a backup may run for hours
    backup.Add(QStringLiteral("@file"), Platform::Tds::SqlDbType::NVarChar, 4000).Value = path;
    backup.ExecuteNonQuery(std::move(stop));

    return inFolder ? path : fileName + QStringLiteral(", in the server's default backup folder");
}

}  // namespace Vantrel::Sql::SqlBackup
