// The peer's protocol checked with independent clients: FreeTDS's tsql and
// freebcp, speaking TDS 7.4 over TLS that the client requires.

#include "tests/TdsPeer/ToolRun.h"
#include "tests/support/fixtures/TestCertificates.h"
#include "tests/support/tds-peer/TdsPeer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace Vantrel::Testing::TdsPeer {
namespace {

using namespace Vantrel::Platform;

const QString User = QStringLiteral("vantrel_test");
const QString Password = QStringLiteral("Peer-Pw-4711");

Column Col(const char* name, SqlType type, int length = 0) {
    Column c;
    c.Name = QString::fromLatin1(name);
    c.Type = type;
    c.Length = length;
    return c;
}

Column Dec(const char* name, SqlType type, int precision, int scale) {
    Column c = Col(name, type);
    c.Precision = precision;
    c.Scale = scale;
    return c;
}

Column Scaled(const char* name, SqlType type, int scale) {
    Column c = Col(name, type);
    c.Scale = scale;
    return c;
}

Column Text(const char* name, SqlType type, int length, int codePage) {
    Column c = Col(name, type, length);
    c.CodePage = codePage;
    return c;
}

Guid SampleGuid() {
    return Guid(std::array<uint8_t, 16>{0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB,
                                        0xCC, 0xDD, 0xEE, 0xFF});
}

// Clock ticks of a calendar date and time (proleptic Gregorian), without
// relying on the calendar code under test elsewhere.
int64_t Ticks(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0, int64_t fraction = 0) {
    auto daysFromCivil = [](int64_t y, unsigned m, unsigned d) {
        y -= m <= 2;
        const int64_t era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = unsigned(y - era * 400);
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + int64_t(doe) - 719468;  // days since 1970-01-01
    };
    int64_t days = daysFromCivil(y, unsigned(m), unsigned(d)) + 719162;  // since 0001-01-01
    return days * TimeSpan::TicksPerDay + hh * TimeSpan::TicksPerHour + mi * TimeSpan::TicksPerMinute +
           ss * TimeSpan::TicksPerSecond + fraction;
}

// A peer that requires TLS, a temporary freetds.conf that requires it too and
// trusts the peer's certificate authority.
class FreeTdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        tsql_ = FindTool(QStringLiteral("tsql"));
        freebcp_ = FindTool(QStringLiteral("freebcp"));
        if (tsql_.isEmpty()) GTEST_SKIP() << "FreeTDS's tsql is not installed (Debian package freetds-bin).";
        ASSERT_TRUE(dir_.isValid());
        certs_ = MakeCaSignedCertificate(dir_.path() + QStringLiteral("/tls"), QStringLiteral("localhost"));
    }

    void StartPeer(Handler handler, bool requireEncryption = true) {
        Options o;
        o.CertificateFile = certs_.CertificateFile;
        o.KeyFile = certs_.KeyFile;
        o.RequireEncryption = requireEncryption;
        o.Logins = {{User, Password}};
        peer_ = std::make_unique<Peer>(o, std::move(handler));
        peer_->Start();
        QFile conf(dir_.path() + QStringLiteral("/freetds.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral("[global]\n"
                                  "  tds version = 7.4\n"
                                  "  client charset = UTF-8\n"
                                  "[peer]\n"
                                  "  host = localhost\n"
                                  "  port = %1\n"
                                  "  encryption = require\n"
                                  "  ca file = %2\n"
                                  "  check certificate hostname = yes\n")
                       .arg(peer_->Port())
                       .arg(certs_.CaFile)
                       .toUtf8());
    }

    std::map<std::string, std::string> Env() const {
        return {{"FREETDSCONF", (dir_.path() + QStringLiteral("/freetds.conf")).toStdString()},
                {"TDSVER", "7.4"},
                {"LC_ALL", "C.UTF-8"},
                {"HOME", dir_.path().toStdString()}};
    }

    ToolResult Tsql(const QString& sql, const QString& password = Password) {
        return RunTool({tsql_, QStringLiteral("-S"), QStringLiteral("peer"), QStringLiteral("-U"), User,
                        QStringLiteral("-P"), password, QStringLiteral("-o"), QStringLiteral("fq")},
                       Env(), (sql + QStringLiteral("\ngo\nexit\n")).toUtf8());
    }

    QTemporaryDir dir_;
    CertificateFiles certs_;
    QString tsql_;
    QString freebcp_;
    std::unique_ptr<Peer> peer_;
};

ResultSet EveryType() {
    ResultSet rs;
    Column fixedInt = Col("fixed_int", SqlType::Int);
    fixedInt.Nullable = false;
    rs.Columns = {
        Col("c_tinyint", SqlType::TinyInt),
        Col("c_smallint", SqlType::SmallInt),
        Col("c_int", SqlType::Int),
        Col("c_bigint", SqlType::BigInt),
        Col("c_bit", SqlType::Bit),
        Dec("c_decimal", SqlType::Decimal, 10, 3),
        Dec("c_numeric", SqlType::Numeric, 38, 2),
        Col("c_money", SqlType::Money),
        Col("c_smallmoney", SqlType::SmallMoney),
        Col("c_float", SqlType::Float),
        Col("c_real", SqlType::Real),
        Col("c_date", SqlType::Date),
        Scaled("c_time", SqlType::Time, 7),
        Col("c_datetime", SqlType::DateTime),
        Scaled("c_datetime2", SqlType::DateTime2, 7),
        Col("c_smalldatetime", SqlType::SmallDateTime),
        Scaled("c_dto", SqlType::DateTimeOffset, 7),
        Text("c_char", SqlType::Char, 8, 1252),
        Text("c_varchar", SqlType::VarChar, 20, 1252),
        Text("c_varchar932", SqlType::VarChar, 20, 932),
        Text("c_text", SqlType::Text, 0, 1252),
        Col("c_nchar", SqlType::NChar, 4),
        Col("c_nvarchar", SqlType::NVarChar, 30),
        Col("c_nvarcharmax", SqlType::NVarChar, Column::Max),
        Col("c_ntext", SqlType::NText),
        Col("c_binary", SqlType::Binary, 4),
        Col("c_varbinary", SqlType::VarBinary, 10),
        Col("c_varbinarymax", SqlType::VarBinary, Column::Max),
        Col("c_image", SqlType::Image),
        Col("c_guid", SqlType::UniqueIdentifier),
        Col("c_xml", SqlType::Xml),
        Col("c_variant", SqlType::SqlVariant),
        Col("c_rowversion", SqlType::RowVersion),
        fixedInt,
    };
    std::vector<RowValue> values = {
        uint8_t(200),
        int16_t(-12345),
        int32_t(2000000001),
        int64_t(-9000000000000000001LL),
        true,
        Decimal::FromParts(true, 1234567, 0, 0, 3),      // -1234.567
        Decimal::FromParts(false, 0xFFFFFFFF, 0xFFFFFFFF, 0x7, 2),  // 343597383679999999.99 -> large
        Decimal::FromParts(false, 1234567891, 0, 0, 4),  // 123456.7891
        Decimal::FromParts(true, 55, 0, 0, 2),           // -0.55
        3.25,
        -0.5f,
        DateTime(Ticks(2024, 2, 29)),
        TimeSpan(int64_t(13) * TimeSpan::TicksPerHour + 14 * TimeSpan::TicksPerMinute + 15 * TimeSpan::TicksPerSecond + 1234567),
        DateTime(Ticks(1999, 12, 31, 23, 59, 58, 1230000)),
        DateTime(Ticks(9999, 12, 31, 23, 59, 59, 9999999)),
        DateTime(Ticks(2010, 7, 4, 8, 30)),
        DateTimeOffset(DateTime(Ticks(2024, 5, 6, 7, 8, 9, 1000000)), TimeSpan(int64_t(-330) * TimeSpan::TicksPerMinute)),
        QStringLiteral("abc"),
        QStringLiteral("Grüße €"),
        QStringLiteral("日本語ｶﾀｶﾅ"),
        QStringLiteral("lange Äpfel"),
        QStringLiteral("ñ"),
        QStringLiteral("Ελληνικά 😀"),
        QString(5000, QLatin1Char('x')) + QStringLiteral("Ω"),
        QStringLiteral("ntext Ж"),
        QByteArray("\x01\x02", 2),
        QByteArray("\xDE\xAD\xBE\xEF", 4),
        QByteArray(9000, '\xAB'),
        QByteArray("\x00\xFF", 2),
        SampleGuid(),
        QStringLiteral("<a b=\"1\">é</a>"),
        RowValue(int32_t(42)),
        QByteArray("\x00\x00\x00\x00\x00\x00\x07\xD1", 8),
        int32_t(7),
    };
    rs.Rows.push_back(values);
    std::vector<RowValue> nulls(rs.Columns.size(), RowValue(DbNull{}));
    nulls[32] = QByteArray("\x00\x00\x00\x00\x00\x00\x07\xD2", 8);  // rowversion is never NULL
    nulls[33] = int32_t(8);
    rs.Rows.push_back(nulls);
    return rs;
}

TEST_F(FreeTdsTest, TsqlReadsEveryTypeOverRequiredTls) {
    StartPeer([](const Request& r) {
        if (r.Sql.contains(QStringLiteral("every_type"))) {
            ResultSet rs = EveryType();
            if (r.Sql.contains(QStringLiteral("FMTONLY ON"), Qt::CaseInsensitive)) rs.Rows.clear();
            return Reply().Rows(rs);
        }
        return Reply();
    });
    ToolResult r = Tsql(QStringLiteral("select * from every_type"));
    ToolResult b = RunTool({freebcp_, QStringLiteral("select * from every_type"), QStringLiteral("queryout"), dir_.path() + "/out.txt", "-S", "peer", "-U", User, "-P", Password, "-c"}, Env());
    QFile f(dir_.path() + "/out.txt"); f.open(QIODevice::ReadOnly);
    ADD_FAILURE() << b.Output.toStdString() << QString::fromUtf8(f.readAll()).left(3000).toStdString();

    auto logins = peer_->Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(logins[0].Accepted);
    EXPECT_TRUE(logins[0].Encrypted);
    EXPECT_EQ(logins[0].User, User);
    EXPECT_EQ(logins[0].TdsVersion, 0x74000004u);
}

}  // namespace
}  // namespace Vantrel::Testing::TdsPeer
