// Copy-only backups: which servers can write one, and the statement a backup
// sends with its file name.

#include "Sql/SqlBackup.h"

#include "tests/Sql/SqlTestSupport.h"

#include <gtest/gtest.h>

namespace Vantrel::Testing::Sql {
namespace {

using namespace Qt::StringLiterals;

using Platform::DateTime;
using Platform::DateTimeOffset;
using Platform::TimeSpan;
using Vantrel::Sql::SqlSignIn;
using Vantrel::Sql::SqlTarget;
using Vantrel::Sql::Schema::ServerInfo;
namespace SqlBackup = Vantrel::Sql::SqlBackup;

TEST(SqlBackupTest, OnlyEditionsInstalledOnAMachineCanBackUp) {
    const SqlTarget target{QStringLiteral("sql01"), QStringLiteral("Sales"), SqlSignIn::Windows, false, {}};
    for (int edition = 0; edition <= 11; ++edition) {
        ServerInfo server;
        server.EngineEdition = edition;
        EXPECT_EQ(SqlBackup::CanBackUp(target, server), edition >= 1 && edition <= 4) << edition;
    }
    EXPECT_TRUE(SqlBackup::CanBackUp(target, std::nullopt));
    SqlTarget azure = target;
    azure.Server = QStringLiteral("  SQL-ONE.DATABASE.WINDOWS.NET ");
    EXPECT_FALSE(SqlBackup::CanBackUp(azure, std::nullopt));
    ServerInfo onPremises;
    onPremises.EngineEdition = 3;
    EXPECT_TRUE(SqlBackup::CanBackUp(azure, onPremises));
}

TEST(SqlBackupTest, TheServerWritesACopyOnlyBackupNamedAfterTheDatabaseAndTheTimeInUtc) {
    struct Case {
        const char* Name;
        std::optional<QString> Folder;
        QString Database;
        QString ExpectedPath;
        QString ExpectedResult;
    };
    const QString stamp = QStringLiteral("-20240315-120307.bak");
    const Case cases[] = {
        {"linux folder", QStringLiteral("/var/opt/mssql/data"), QStringLiteral("Sales DB/2024"),
         u"/var/opt/mssql/data/Sales_DB_2024"_s + stamp, u"/var/opt/mssql/data/Sales_DB_2024"_s + stamp},
        {"windows folder", QStringLiteral("D:\\Backup"), QStringLiteral("Ünïcode_数据-1"),
         u"D:\\Backup\\Ünïcode_数据-1"_s + stamp, u"D:\\Backup\\Ünïcode_数据-1"_s + stamp},
        {"trailing slash", QStringLiteral("/backup/"), QStringLiteral("a]b'c.d"), u"/backup/a_b_c_d"_s + stamp,
         u"/backup/a_b_c_d"_s + stamp},
        {"trailing backslash", QStringLiteral("C:\\B\\"), QStringLiteral("x"), u"C:\\B\\x"_s + stamp,
         u"C:\\B\\x"_s + stamp},
        {"no folder", std::nullopt, QStringLiteral("😀"), u"__"_s + stamp,
         u"__"_s + stamp + u", in the server's default backup folder"_s},
        {"blank folder", QStringLiteral("  "), QStringLiteral("x"), u"x"_s + stamp,
         u"x"_s + stamp + u", in the server's default backup folder"_s},
    };
    // 14:03:07 in a zone two hours ahead of UTC.
    const DateTimeOffset at(DateTime(2024, 3, 15, 14, 3, 7), TimeSpan::FromHours(2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto peer = StartPeer([&](const Peer::Request& request) {
            if (!request.Sql.startsWith(u"SELECT"))
                return Peer::Reply();
            Peer::Column folder;
            folder.Type = Peer::SqlType::NVarChar;
            folder.Length = 4000;
            return Peer::Reply().Rows({{folder}, {{c.Folder ? Platform::RowValue(*c.Folder) : Platform::DbNull{}}}});
        });
        auto connection = OpenConnection(*peer);
        EXPECT_EQ(SqlBackup::BackUp(*connection, c.Database, at, {}), c.ExpectedResult);
        const auto requests = peer->Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].Sql, u"SELECT CAST(SERVERPROPERTY('InstanceDefaultBackupPath') AS nvarchar(4000));");
        EXPECT_EQ(requests[1].Kind, Peer::RequestKind::Rpc);
        QString quoted = c.Database;
        quoted.replace(QStringLiteral("]"), QStringLiteral("]]"));
        EXPECT_EQ(requests[1].Sql,
                  u"BACKUP DATABASE ["_s + quoted + u"] TO DISK = @file WITH COPY_ONLY, INIT, CHECKSUM;"_s);
        const auto& file = requests[1].Parameters.back();
        EXPECT_EQ(file.Name, u"@file");
        EXPECT_EQ(file.Type.Type, Peer::SqlType::NVarChar);
        EXPECT_EQ(file.Type.Length, 4000);
        EXPECT_EQ(file.Value, Platform::RowValue(c.ExpectedPath));
    }
}

}  // namespace
}  // namespace Vantrel::Testing::Sql
