// The client against a real SQL Server, when VANTREL_TEST_SQLSERVER names one
// as "server;login;password" (optionally ";trust" to accept its certificate
// without checking it). Skipped otherwise.

#include "Platform/Tds/SqlBulkCopy.h"
#include "Platform/Tds/SqlCommand.h"
#include "Platform/Tds/SqlConnection.h"
#include "tests/Tds/TdsTestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

using namespace Vantrel::Platform;
using namespace Vantrel::Platform::Tds;
using Vantrel::Testing::Tds::Secret;
using Vantrel::Testing::Tds::VarbinaryMetadataBytes;
using Vantrel::Testing::Tds::VarbinaryRowsEndingAt;
using Vantrel::Testing::Tds::VectorRows;

namespace {

std::unique_ptr<SqlConnection> OpenRealServer() {
    const QString server = qEnvironmentVariable("VANTREL_TEST_SQLSERVER");
    const QStringList parts = server.split(QLatin1Char(';'));
    if (parts.size() < 3)
        return nullptr;
    SqlConnectionStringBuilder b;
    b.DataSource = parts[0];
    b.InitialCatalog = QStringLiteral("tempdb");
    b.ApplicationName = QStringLiteral("Vantrel");
    b.TrustServerCertificate =
        parts.size() > 3 && parts[3].trimmed().compare(QLatin1String("trust"), Qt::CaseInsensitive) == 0;
    b.ConnectTimeout = 30;
    auto c = std::make_unique<SqlConnection>(b);
    c->SetCredential(SqlCredential(parts[1], Secret(parts[2])));
    c->Open({});
    return c;
}

}  // namespace

TEST(TdsRealServer, TypedValuesBulkCopyAndServerRollback) {
    if (qEnvironmentVariableIsEmpty("VANTREL_TEST_SQLSERVER"))
        GTEST_SKIP() << "VANTREL_TEST_SQLSERVER is not set";
    auto c = OpenRealServer();
    ASSERT_TRUE(c) << "VANTREL_TEST_SQLSERVER must be server;login;password";
    EXPECT_FALSE(c->ServerVersion().isEmpty());

    SqlCommand literals(
        *c, QStringLiteral(
                "SELECT CAST(255 AS tinyint), CAST(-32768 AS smallint), CAST(12.34 AS decimal(18,2)), "
                "CAST('2024-02-29T23:59:59.1234567' AS datetime2(7)), CAST(N'\u00e9\u3042' AS nvarchar(10)), "
                "CAST(NULL AS int), CAST('6F9619FF-8B86-D011-B42D-00C04FC964FF' AS uniqueidentifier), "
                "CAST(REPLICATE(CAST(N'x' AS nvarchar(max)), 10000) AS nvarchar(max)), CAST(0x0102 AS varbinary(10))"));
    auto r = literals.ExecuteReader({});
    ASSERT_TRUE(r->Read({}));
    EXPECT_EQ(r->GetByte(0), 255);
    EXPECT_EQ(r->GetInt16(1), -32768);
    EXPECT_EQ(r->GetDecimal(2), Decimal::Parse(u"12.34"));
    EXPECT_EQ(r->GetDateTime(3), DateTime(2024, 2, 29, 23, 59, 59, 1234567));
    EXPECT_EQ(r->GetString(4), QStringLiteral("\u00e9\u3042"));
    EXPECT_TRUE(r->IsDBNull(5));
    EXPECT_EQ(r->GetGuid(6).ToString(), QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    EXPECT_EQ(r->GetString(7).size(), 10000);
    EXPECT_EQ(r->GetBytes(8), QByteArray("\x01\x02", 2));
    r->Close();

    SqlCommand(*c, QStringLiteral("SET XACT_ABORT ON; SET NOCOUNT ON;")).ExecuteNonQuery({});
    auto tx = c->BeginTransaction({});
    SqlCommand(*c,
               QStringLiteral("CREATE TABLE #w (id int IDENTITY(1,1) PRIMARY KEY, name nvarchar(20) NULL, amount "
                              "decimal(9,2) NULL DEFAULT 5)"),
               tx.get())
        .ExecuteNonQuery({});
    VectorRows rows({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("amount")},
                    {{int32_t(10), QStringLiteral("a"), DbNull{}}, {int32_t(20), DbNull{}, Decimal::Parse(u"1.25")}});
    SqlBulkCopy bulk(*c, SqlBulkCopyOptions::KeepIdentity | SqlBulkCopyOptions::KeepNulls, tx.get());
    bulk.DestinationTableName = QStringLiteral("#w");
    EXPECT_EQ(bulk.WriteToServer(rows, {}), 2);
    SqlCommand check(
        *c, QStringLiteral("SELECT COUNT(*) FROM #w WHERE (id = 10 AND amount IS NULL) OR (id = 20 AND name IS NULL)"),
        tx.get());
    EXPECT_EQ(std::get<int32_t>(check.ExecuteScalar({})), 2);
    SqlCommand duplicate(
        *c,
        QStringLiteral(
            "INSERT INTO #w (name) VALUES (N'x'); SET IDENTITY_INSERT #w ON; INSERT INTO #w (id) VALUES (10);"),
        tx.get());
    EXPECT_THROW(duplicate.ExecuteNonQuery({}), SqlException);
    EXPECT_FALSE(tx->IsActive());
    EXPECT_THROW(tx->Rollback(), TransactionCompletedException);
    SqlCommand alive(*c, QStringLiteral("SELECT 1"));
    EXPECT_EQ(std::get<int32_t>(alive.ExecuteScalar({})), 1);
}

namespace {

std::vector<int64_t> Ids(SqlConnection& c, const QString& query, SqlTransaction* tx) {
    SqlCommand cmd(c, query, tx);
    auto r = cmd.ExecuteReader({});
    std::vector<int64_t> ids;
    while (r->Read({}))
        ids.push_back(r->GetInt64(0));
    r->Close();
    return ids;
}

}  // namespace

TEST(TdsRealServer, BulkCopyKeepsTheIdentityValuesItSends) {
    if (qEnvironmentVariableIsEmpty("VANTREL_TEST_SQLSERVER"))
        GTEST_SKIP() << "VANTREL_TEST_SQLSERVER is not set";
    auto c = OpenRealServer();
    ASSERT_TRUE(c) << "VANTREL_TEST_SQLSERVER must be server;login;password";
    auto tx = c->BeginTransaction({});
    SqlCommand(
        *c,
        QStringLiteral("CREATE TABLE #kept (id bigint IDENTITY(1,1) PRIMARY KEY, name nvarchar(20) NOT NULL); "
                       "CREATE TABLE #numbered (id bigint IDENTITY(1,1) PRIMARY KEY, name nvarchar(20) NOT NULL);"),
        tx.get())
        .ExecuteNonQuery({});
    // Keys a scramble joins on: far apart, out of order, none of them what the server would number.
    const std::vector<std::vector<RowValue>> data = {{int64_t(1000000007), QStringLiteral("c")},
                                                     {int64_t(10), QStringLiteral("a")},
                                                     {int64_t(20), QStringLiteral("b")}};
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "KeepIdentity" : "numbered by the server");
        VectorRows rows({QStringLiteral("id"), QStringLiteral("name")}, data);
        SqlBulkCopy bulk(*c, keep ? SqlBulkCopyOptions::KeepIdentity : SqlBulkCopyOptions::Default, tx.get());
        bulk.DestinationTableName = keep ? QStringLiteral("#kept") : QStringLiteral("#numbered");
        EXPECT_EQ(bulk.WriteToServer(rows, {}), 3);
        const QString query = QStringLiteral("SELECT id FROM %1 ORDER BY name").arg(bulk.DestinationTableName);
        EXPECT_EQ(Ids(*c, query, tx.get()),
                  keep ? (std::vector<int64_t>{10, 20, 1000000007}) : (std::vector<int64_t>{2, 3, 1}));
    }
    tx->Rollback();
}

TEST(TdsRealServer, BulkLoadsEndingNearAPacketBoundaryArriveWhole) {
    if (qEnvironmentVariableIsEmpty("VANTREL_TEST_SQLSERVER"))
        GTEST_SKIP() << "VANTREL_TEST_SQLSERVER is not set";
    auto c = OpenRealServer();
    ASSERT_TRUE(c) << "VANTREL_TEST_SQLSERVER must be server;login;password";
    SqlCommand(*c, QStringLiteral("CREATE TABLE #rows (b varbinary(200) NULL)")).ExecuteNonQuery({});
    const size_t payload = size_t(c->PacketSize()) - 8;
    for (size_t gap = 0; gap <= 14; ++gap) {
        SCOPED_TRACE(gap);
        SqlCommand(*c, QStringLiteral("TRUNCATE TABLE #rows")).ExecuteNonQuery({});
        const size_t end = 2 * payload - gap;
        const std::vector<std::vector<RowValue>> data = VarbinaryRowsEndingAt(end);
        VectorRows rows({QStringLiteral("b")}, data);
        SqlBulkCopy bulk(*c, SqlBulkCopyOptions::KeepNulls, nullptr);
        bulk.DestinationTableName = QStringLiteral("#rows");
        EXPECT_EQ(bulk.WriteToServer(rows, {}), int64_t(data.size()));
        SqlCommand count(*c, QStringLiteral("SELECT COUNT(*), CAST(SUM(DATALENGTH(b)) AS bigint) FROM #rows"));
        auto r = count.ExecuteReader({});
        ASSERT_TRUE(r->Read({}));
        EXPECT_EQ(r->GetInt32(0), int(data.size()));
        EXPECT_EQ(r->GetInt64(1), int64_t(end - VarbinaryMetadataBytes - 3 * data.size()));
    }
}
