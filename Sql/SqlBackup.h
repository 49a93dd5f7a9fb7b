#pragma once
// Copy-only, checksummed full backups written by the database server into its
// own default backup folder. The server writes the file on its own disk; the
// application never sees or moves it.

#include "Platform/Tds/SqlConnection.h"
#include "Platform/Types/DateTime.h"
#include "Sql/Schema/ServerInfo.h"
#include "Sql/SqlTarget.h"

#include <QString>

#include <optional>
#include <stop_token>

namespace Vantrel::Sql::SqlBackup {

// Whether the server can write such a backup. With server information: the
// editions installed on a machine (engine editions 1 to 4). Without it: any
// server whose name does not end with the Azure SQL Database DNS suffix.
bool CanBackUp(const SqlTarget& target, const std::optional<Schema::ServerInfo>& server);

// Has the server back `database` up into its default backup folder, under a
// file name made of the database name and `timeStamp` in UTC, and returns the
// path it was told to write (or the file name and ", in the server's default
// backup folder" when the server reports no folder). The connection is open
// and stays open. Server failures pass on unchanged; no time-out.
QString BackUp(Platform::Tds::SqlConnection& connection, const QString& database,
               const Platform::DateTimeOffset& timeStamp, std::stop_token stop);

}  // namespace Vantrel::Sql::SqlBackup
