// The peer's protocol checked with independent clients: FreeTDS's tsql and
// freebcp, speaking TDS 7.4 over TLS that the client requires.

#include "tests/support/fixtures/TestCertificates.h"
#include "tests/support/fixtures/ToolRun.h"
#include "tests/support/kdc/KdcHarness.h"
#include "tests/support/tds-peer/TdsPeer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace Vantrel::Testing::TdsPeer {
namespace {

using namespace Vantrel::Platform;

// The account that StartPeer gives the peer and that Tsql and Freebcp log in with. The
// refused-login test spells the name out in its expected message, so a change here needs one
// there.
const QString User = QStringLiteral("vantrel_test");
const QString Password = QStringLiteral("Peer-Pw-4711");

// The name is decoded as Latin-1, so other characters would be garbled. The length stays 0 for
// types that take none.
Column Col(const char* name, SqlType type, int length = 0) { return ColumnOf(QString::fromLatin1(name), type, length); }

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

// The code page decides which characters the column can carry: EveryType sends Japanese text
// through 932 and western European text through 1252.
Column Text(const char* name, SqlType type, int length, int codePage) {
    Column c = Col(name, type, length);
    c.CodePage = codePage;
    return c;
}

// The first three fields are stored low byte first: 33 22 11 00 reads as 00112233, 55 44 as 4455
// and 77 66 as 6677. The last eight bytes keep their order, which gives
// 00112233-4455-6677-8899-AABBCCDDEEFF.
Guid SampleGuid() {
    return Guid(std::array<uint8_t, 16>{0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC,
                                        0xDD, 0xEE, 0xFF});
}

// Clock ticks of a calendar date and time (proleptic Gregorian), without
// relying on the calendar code under test elsewhere.
int64_t Ticks(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0, int64_t fraction = 0) {
    // Counts in years that begin in March, so that a leap day is the last day of its year and no
    // later month has to be corrected for it.
    auto daysFromCivil = [](int64_t y, unsigned m, unsigned d) {
        // January and February belong to the year before: 2024-02-29 is counted in year 2023.
        y -= m <= 2;
        // An era is 400 years or 146097 days. Division truncates towards zero, so 399 is taken off
        // a negative year to round it down instead.
        const int64_t era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = unsigned(y - era * 400);
        // Day of the March-based year, from 0. For February the month index is 11: (153 * 11 + 2)
        // / 5 = 337, and the 29th gives 337 + 29 - 1 = 365, the last day of a leap year.
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        // For 2024-02-29 the year of the era is 23, so this is 23 * 365 + 5 - 0 + 365 = 8765. With
        // era 5 the result is 730485 + 8765 - 719468 = 19782 days after 1970-01-01.
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + int64_t(doe) - 719468;  // days since 1970-01-01
    };
    // 1970-01-01 is day 719162 counted from 0001-01-01. For 0001-01-01 the lambda returns -719162,
    // so the sum is 0 and tick 0 is the start of year 1.
    int64_t days = daysFromCivil(y, unsigned(m), unsigned(d)) + 719162;  // since 0001-01-01
    // The fraction is in ticks of 100 ns: 1230000 is 0.123 s, and 9999999 is the last tick before
    // the next second. Nothing is range-checked; an hour of 24 would simply run into the next day.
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
        // Skipping in SetUp keeps the test body from running, so the tests can rely on both tool
        // paths being set.
        if (tsql_.isEmpty() || freebcp_.isEmpty())
            GTEST_SKIP() << "FreeTDS's tsql or freebcp is not installed (Debian package freetds-bin).";
        ASSERT_TRUE(dir_.isValid());
        // The certificate is made out to localhost because freetds.conf connects to that host and
        // has the client check the name.
        certs_ = MakeCaSignedCertificate(dir_.path() + QStringLiteral("/tls"), QStringLiteral("localhost"));
    }

    // The two settings are independent: encryption is what the client's freetds.conf says,
    // peerRequires is what the peer insists on. Call this before Tsql or Freebcp, which find the
    // peer through the file written here. A test that wants another certificate has to replace
    // certs_ first.
    void StartPeer(Handler handler, const QString& encryption = QStringLiteral("require"), bool peerRequires = true) {
        Options o;
        o.CertificateFile = certs_.CertificateFile;
        o.KeyFile = certs_.KeyFile;
        o.RequireEncryption = peerRequires;
        o.Logins = {{User, Password}};
        peer_ = std::make_unique<Peer>(o, std::move(handler));
        // The peer is started before the file is written, because the file names its port.
        peer_->Start();
        // The file is closed when this local goes out of scope, so its contents are complete
        // before a test can start a tool.
        QFile conf(dir_.path() + QStringLiteral("/freetds.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        // The first arg() fills %1 with the port. The second call fills the two remaining places
        // in number order, %2 with the CA file and %3 with the encryption, although %3 stands
        // first in the text. Giving it both strings at once keeps a percent sign in the path from
        // being taken for a place to fill.
        conf.write(QStringLiteral("[global]\n"
                                  "  tds version = 7.4\n"
                                  "  client charset = UTF-8\n"
                                  "[peer]\n"
                                  "  host = localhost\n"
                                  "  port = %1\n"
                                  "  encryption = %3\n"
                                  "  ca file = %2\n"
                                  "  check certificate hostname = yes\n")
                       .arg(peer_->Port())
                       .arg(certs_.CaFile, encryption)
                       .toUtf8());
    }

    // FREETDSCONF leads the tools to the file in the temporary folder, and HOME points there too,
    // so that a developer's own settings in the home directory are not picked up.
    std::map<std::string, std::string> Env() const {
        return {{"FREETDSCONF", (dir_.path() + QStringLiteral("/freetds.conf")).toStdString()},
                {"TDSVER", "7.4"},
                {"LC_ALL", "C.UTF-8"},
                {"HOME", dir_.path().toStdString()}};
    }

    // tsql reads its script from standard input: "go" sends the lines before it as one batch and
    // "exit" ends the session. The batch keeps its line break, so a test that compares the SQL has
    // to trim it.
    ToolResult Tsql(const QString& sql, const QString& password = Password) {
        return RunTool({tsql_, QStringLiteral("-S"), QStringLiteral("peer"), QStringLiteral("-U"), User,
                        QStringLiteral("-P"), password, QStringLiteral("-o"), QStringLiteral("fq")},
                       Env(), (sql + QStringLiteral("\ngo\nexit\n")).toUtf8());
    }

    // The tab-separated lines tsql printed for a result set (the header line
    // first), without its prompts.
    static std::vector<QStringList> TsqlLines(const QString& output) {
        // Only lines with a tab are kept, which drops messages but also any result of a single
        // column. Such a result has to be looked for in the raw output. A value holding a tab or
        // line break would be split.
        std::vector<QStringList> lines;
        for (QString line : output.split(QLatin1Char('\n'))) {
            // As input is not echoed, several prompts can stand before the first output: "1> 2>
            // n\tt" becomes "n\tt".
            static const QRegularExpression prompt(QStringLiteral("^(\\d+> )+"));
            line.remove(prompt);
            if (line.contains(QLatin1Char('\t')))
                lines.push_back(line.split(QLatin1Char('\t')));
        }
        return lines;
    }

    // The caller gives the table or query, the direction, the file and the format; the connection
    // options follow them.
    ToolResult Freebcp(const QStringList& args) {
        QStringList argv{freebcp_};
        argv << args << QStringLiteral("-S") << QStringLiteral("peer") << QStringLiteral("-U") << User
             << QStringLiteral("-P") << Password;
        return RunTool(argv, Env());
    }

    QString Path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

    // Declared first and so destroyed last: the peer is gone before the folder with its key and
    // certificate is removed.
    QTemporaryDir dir_;
    CertificateFiles certs_;
    QString tsql_;
    QString freebcp_;
    std::unique_ptr<Peer> peer_;
};

// A result of 34 columns and two rows, one with a value in each column and one as empty as the
// columns allow. Columns and values are matched by position, so a new type has to be inserted at
// the same place in both lists and in the expected output of the test that reads them.
ResultSet EveryType() {
    ResultSet rs;
    Column fixedInt = Col("fixed_int", SqlType::Int);
    // One column that cannot be NULL stands among the nullable ones, so that a single row mixes
    // both kinds.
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
    // The C++ type of each entry selects what the RowValue holds, hence the explicit casts.
    // FromParts takes the sign, then the low, middle and high 32 bits of the coefficient, then the
    // scale. The long string (5001 characters) and the 9000 bytes exceed the 8000 bytes a column
    // without max can hold. Byte arrays are given their length because a literal alone would end
    // at its first zero byte.
    std::vector<RowValue> values = {
        uint8_t(200),
        int16_t(-12345),
        int32_t(2000000001),
        int64_t(-9000000000000000001LL),
        true,
        Decimal::FromParts(true, 1234567, 0, 0, 3),                 // -1234.567
        Decimal::FromParts(false, 0xFFFFFFFF, 0xFFFFFFFF, 0x7, 2),  // 343597383679999999.99 -> large
        Decimal::FromParts(false, 1234567891, 0, 0, 4),             // 123456.7891
        Decimal::FromParts(true, 55, 0, 0, 2),                      // -0.55
        3.25,
        -0.5f,
        DateTime(Ticks(2024, 2, 29)),
        TimeSpan(int64_t(13) * TimeSpan::TicksPerHour + 14 * TimeSpan::TicksPerMinute + 15 * TimeSpan::TicksPerSecond +
                 1234567),
        DateTime(Ticks(1999, 12, 31, 23, 59, 58, 1230000)),
        DateTime(Ticks(9999, 12, 31, 23, 59, 59, 9999999)),
        DateTime(Ticks(2010, 7, 4, 8, 30)),
        DateTimeOffset(DateTime(Ticks(2024, 5, 6, 7, 8, 9, 1000000)),
                       TimeSpan(int64_t(-330) * TimeSpan::TicksPerMinute)),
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
    // Starts with NULL everywhere and then fills the last two columns, 32 and 33, by index.
    // Columns added before them shift these indexes.
    std::vector<RowValue> nulls(rs.Columns.size(), RowValue(DbNull{}));
    nulls[32] = QByteArray("\x00\x00\x00\x00\x00\x00\x07\xD2", 8);  // rowversion is never NULL
    // fixed_int is declared NOT NULL, so this row needs a value for it as well.
    nulls[33] = int32_t(8);
    rs.Rows.push_back(nulls);
    return rs;
}

// Two columns, because TsqlLines finds a row by the tab between its fields.
ResultSet OneRow() {
    ResultSet rs;
    rs.Columns = {Col("n", SqlType::Int), Col("t", SqlType::VarChar, 10)};
    rs.Rows = {{int32_t(1), QStringLiteral("one")}};
    return rs;
}

// SET FMTONLY asks for the shape of a result only.
Reply Shape(const Request& r, ResultSet rs) {
    // The result set is this call's own copy, so clearing its rows leaves the handler's data whole
    // for the request that follows. The columns are still sent.
    if (r.Sql.contains(QStringLiteral("FMTONLY ON"), Qt::CaseInsensitive))
        rs.Rows.clear();
    return Reply().Rows(std::move(rs));
}

TEST_F(FreeTdsTest, TsqlReadsEveryTypeOverRequiredTls) {
    // Anything but the test's query gets an empty reply, so a batch the client sends by itself
    // does not add lines to the output.
    StartPeer([](const Request& r) {
        return r.Sql.contains(QStringLiteral("every_type")) ? Shape(r, EveryType()) : Reply();
    });
    ToolResult result = Tsql(QStringLiteral("select * from every_type"));
    auto lines = TsqlLines(result.Output);
    // The header and two rows. The message is cut to 2000 characters because a row holds thousands
    // of them.
    ASSERT_EQ(lines.size(), 3u) << result.Output.left(2000).toStdString();

    ResultSet rs = EveryType();
    QStringList names;
    for (const Column& c : rs.Columns)
        names << c.Name;
    EXPECT_EQ(lines[0], names);

    // The numeric is the coefficient 2^67 - 1 = 147573952589676412927 at scale 2. Money types
    // print four decimals, so -0.55 becomes -0.5500. The fixed-length columns come out filled to
    // their size: "abc" with five spaces in char(8), 0102 as 01020000 in binary(4). The 9000 bytes
    // of AB print as 18000 hex digits.
    const QStringList first = {"200", "-12345", "2000000001", "-9000000000000000001", "1", "-1234.567",
                               "1475739525896764129.27", "123456.7891", "-0.5500", "3.25", "-0.5",
                               // tsql shows date and time to the minute in its default locale.
                               "Feb 29 2024 12:00AM", "Jan  1 1900 01:14PM", "Dec 31 1999 11:59PM",
                               "Dec 31 9999 11:59PM", "Jul  4 2010 08:30AM", "May  6 2024 07:08AM", "abc     ",
                               "Grüße €", "日本語ｶﾀｶﾅ", "lange Äpfel", "ñ   ", "Ελληνικά 😀",
                               QString(5000, QLatin1Char('x')) + QStringLiteral("Ω"), "ntext Ж", "01020000", "deadbeef",
                               QStringLiteral("ab").repeated(9000), "00ff", "00112233-4455-6677-8899-AABBCCDDEEFF",
                               "<a b=\"1\">é</a>", "42", "00000000000007d1", "7"};
    // The loop below indexes both lists, so unequal lengths have to end the test here. Comparing
    // field by field lets a failure name its column.
    ASSERT_EQ(lines[1].size(), first.size());
    for (qsizetype i = 0; i < first.size(); ++i)
        EXPECT_EQ(lines[1][i].toStdString(), first[i].toStdString()) << "column " << names[i].toStdString();

    // The 32 nullable columns before rowversion; the two that cannot be NULL follow with the
    // values of the second row.
    QStringList second(32, QStringLiteral("NULL"));
    second << QStringLiteral("00000000000007d2") << QStringLiteral("8");
    EXPECT_EQ(lines[2], second);

    auto logins = peer_->Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(logins[0].Accepted);
    EXPECT_TRUE(logins[0].Encrypted);
    EXPECT_EQ(logins[0].User, User);
    // The version the client states in its login, to match the 7.4 set in freetds.conf.
    EXPECT_EQ(logins[0].TdsVersion, 0x74000004u);
    auto requests = peer_->Requests();
    // back() needs at least one element. The last request is taken since the client may have sent
    // batches of its own before the query.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().Kind, RequestKind::Batch);
    EXPECT_EQ(requests.back().Sql.trimmed(), QStringLiteral("select * from every_type"));
}

// Non-nullable columns travel with the fixed-length type codes; rows with
// NULLs may also come as plain ROW tokens instead of NBCROW.
TEST_F(FreeTdsTest, TsqlReadsFixedLengthTypesAndRowsWithoutNullBitmap) {
    ResultSet fixed;
    // The first entry alone names std::pair; the list takes its element type from it and the
    // braced entries are converted to that.
    for (auto [name, type] : {std::pair{"f_tinyint", SqlType::TinyInt},
                              {"f_smallint", SqlType::SmallInt},
                              {"f_int", SqlType::Int},
                              {"f_bigint", SqlType::BigInt},
                              {"f_bit", SqlType::Bit},
                              {"f_money", SqlType::Money},
                              {"f_smallmoney", SqlType::SmallMoney},
                              {"f_float", SqlType::Float},
                              {"f_real", SqlType::Real},
                              {"f_datetime", SqlType::DateTime},
                              {"f_smalldatetime", SqlType::SmallDateTime}}) {
        Column c = Col(name, type);
        c.Nullable = false;
        fixed.Columns.push_back(c);
    }
    // In the order of the columns above. Money is given as coefficient and scale: -50000 at scale
    // 4 is -5.0000, and 25 at scale 2 prints as 0.2500. 1753-01-01 is the earliest day a datetime
    // can hold.
    fixed.Rows = {{uint8_t(1), int16_t(2), int32_t(3), int64_t(4), false, Decimal::FromParts(true, 50000, 0, 0, 4),
                   Decimal::FromParts(false, 25, 0, 0, 2), -2.5, 1.25f, DateTime(Ticks(1753, 1, 1)),
                   DateTime(Ticks(1900, 1, 1, 0, 1))}};
    // The same data as EveryType with only the row form changed, so both forms can be compared by
    // their output.
    ResultSet plain = EveryType();
    plain.NullBitmapRows = false;
    // The handler keeps copies, because the peer is a member of the fixture and outlives the
    // locals of this test. "select plain" matches neither name and falls through to the last
    // return.
    StartPeer([fixed, plain](const Request& r) {
        if (r.Sql.contains(QStringLiteral("fixed")))
            return Shape(r, fixed);
        if (r.Sql.contains(QStringLiteral("every_type")))
            return Shape(r, EveryType());
        return Shape(r, plain);
    });

    auto lines = TsqlLines(Tsql(QStringLiteral("select fixed")).Output);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], QStringList({"1", "2", "3", "4", "0", "-5.0000", "0.2500", "-2.5", "1.25",
                                     "Jan  1 1753 12:00AM", "Jan  1 1900 12:01AM"}));

    auto withBitmap = TsqlLines(Tsql(QStringLiteral("select every_type")).Output);
    auto withoutBitmap = TsqlLines(Tsql(QStringLiteral("select plain")).Output);
    // Makes sure there is something to compare; two empty outputs would be equal as well.
    ASSERT_EQ(withBitmap.size(), 3u);
    EXPECT_EQ(withoutBitmap, withBitmap);
}

// freebcp writes dates and times to the millisecond, finer than tsql.
TEST_F(FreeTdsTest, FreebcpCopiesDatesAndTimesOut) {
    ResultSet rs;
    rs.Columns = {Col("d", SqlType::Date),
                  Scaled("t", SqlType::Time, 7),
                  Col("dt", SqlType::DateTime),
                  Scaled("dt2", SqlType::DateTime2, 7),
                  Col("sdt", SqlType::SmallDateTime),
                  Scaled("t3", SqlType::Time, 3),
                  Scaled("dt2s0", SqlType::DateTime2, 0)};
    // The fractions show that freebcp cuts off at the millisecond and does not round:
    // 23:59:59.9999999 must come out as .999 and .9876543 as .987. 30000 ticks are 3 ms, and 3723
    // s are 01:02:03.
    rs.Rows = {{DateTime(Ticks(1, 1, 1)), TimeSpan(int64_t(86399) * TimeSpan::TicksPerSecond + 9999999),
                DateTime(Ticks(1753, 1, 1, 0, 0, 0, 30000)), DateTime(Ticks(2024, 2, 29, 23, 59, 59, 9876543)),
                DateTime(Ticks(2079, 6, 6, 23, 59)), TimeSpan(int64_t(3723) * TimeSpan::TicksPerSecond + 4560000),
                DateTime(Ticks(1970, 1, 1, 12, 0, 1))}};
    StartPeer([rs](const Request& r) { return r.Sql.contains(QStringLiteral("times")) ? Shape(r, rs) : Reply(); });

    ToolResult result = Freebcp(
        {QStringLiteral("select * from times"), QStringLiteral("queryout"), Path("times.txt"), QStringLiteral("-c")});
    ASSERT_TRUE(result.Output.contains(QStringLiteral("1 rows copied"))) << result.Output.toStdString();
    QFile f(Path("times.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // trimmed() takes off the line break that ends the row, which would otherwise stay on the last
    // field.
    QStringList fields = QString::fromUtf8(f.readAll()).trimmed().split(QLatin1Char('\t'));
    // freebcp writes year 1 without leading zeros.
    EXPECT_EQ(fields, QStringList({"1-01-01 00:00:00.000", "1900-01-01 23:59:59.999", "1753-01-01 00:00:00.003",
                                   "2024-02-29 23:59:59.987", "2079-06-06 23:59:00.000", "1900-01-01 01:02:03.456",
                                   "1970-01-01 12:00:01.000"}));
}

// freebcp first asks for the table's shape, then announces the load with an "insert bulk" batch
// and sends the rows as a bulk load. The test checks these steps and compares what the peer
// decoded with the values written to the file, cell by cell.
TEST_F(FreeTdsTest, FreebcpBulkLoadsFileRowsThePeerDecodes) {
    ResultSet table;
    Column id = Col("id", SqlType::Int);
    id.Nullable = false;
    // The order of the columns is the order of the fields in the data file and of the values in
    // the expected rows.
    table.Columns = {id,
                     Col("name", SqlType::NVarChar, 50),
                     Text("note", SqlType::VarChar, 30, 1252),
                     Dec("amount", SqlType::Decimal, 12, 2),
                     Scaled("created", SqlType::DateTime2, 7),
                     Col("born", SqlType::Date),
                     Col("active", SqlType::Bit),
                     Col("ratio", SqlType::Float),
                     Col("big", SqlType::BigInt),
                     Col("key", SqlType::UniqueIdentifier),
                     Col("price", SqlType::Money),
                     Text("memo", SqlType::Text, 0, 1252),
                     Col("story", SqlType::NVarChar, Column::Max),
                     Col("blob", SqlType::VarBinary, Column::Max),
                     Col("code", SqlType::Char, 3)};
    StartPeer([table](const Request& r) {
        // Only the question for the shape is answered with columns. The "insert bulk" batch and
        // the load itself get an empty reply.
        if (r.Kind == RequestKind::Batch && r.Sql.contains(QStringLiteral("FMTONLY ON"), Qt::CaseInsensitive))
            return Shape(r, table);
        return Reply();
    });
    QFile data(Path("people.txt"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    // One line per row with a tab between fields, in UTF-8 as freetds.conf tells the client. An
    // empty field loads as NULL, so row 2 has nothing but its id. Binary columns are written in
    // hex: CAFE is two bytes and 00 a single zero byte.
    data.write((QStringLiteral("1\tJosé Müller\tGrüße €\t1234.50\t2024-05-06 07:08:09.1234567\t1980-02-29\t1\t0.25\t"
                               "-9000000000000000000\t00112233-4455-6677-8899-aabbccddeeff\t12.3456\t"
                               "memo é\tstory ü\tCAFE\tab\n"
                               "2\t\t\t\t\t\t\t\t\t\t\t\t\t\t\n"
                               "3\t日本\tplain\t-0.01\t1900-01-01 00:00:00\t9999-12-31\t0\t-1e+100\t7\t"
                               "ffffffff-ffff-ffff-ffff-ffffffffffff\t-922337203685477.5808\t") +
                QString(9000, QLatin1Char('m')) + QLatin1Char('\t') + QString(5000, QChar(0x3042)) +
                QStringLiteral("\t00\txyz\n"))
                   .toUtf8());
    // Closing writes out what is still buffered; freebcp would otherwise find an incomplete file.
    data.close();

    ToolResult result =
        Freebcp({QStringLiteral("dbo.people"), QStringLiteral("in"), Path("people.txt"), QStringLiteral("-c")});
    ASSERT_TRUE(result.Output.contains(QStringLiteral("3 rows copied"))) << result.Output.toStdString();

    // Keep this copy for the rest of the test: bulk points into it.
    auto requests = peer_->Requests();
    const Request* bulk = nullptr;
    bool insertBulk = false;
    for (const Request& r : requests) {
        if (r.Kind == RequestKind::BulkLoad)
            bulk = &r;
        if (r.Kind == RequestKind::Batch &&
            r.Sql.startsWith(QStringLiteral("insert bulk dbo.people"), Qt::CaseInsensitive))
            insertBulk = true;
    }
    EXPECT_TRUE(insertBulk);
    // These two end the test before a null pointer is followed or a missing column is indexed.
    ASSERT_NE(bulk, nullptr);
    ASSERT_EQ(bulk->BulkColumns.size(), table.Columns.size());
    for (size_t i = 0; i < table.Columns.size(); ++i) {
        EXPECT_EQ(bulk->BulkColumns[i].Name, table.Columns[i].Name);
        EXPECT_EQ(bulk->BulkColumns[i].Type, table.Columns[i].Type) << table.Columns[i].Name.toStdString();
    }

    // Builds a decimal whose coefficient fits in 64 bits, as low and middle word: 1234.50 is
    // 123450 at scale 2.
    auto dec = [](bool neg, uint32_t lo, uint32_t mid, int scale) {
        return RowValue(Decimal::FromParts(neg, lo, mid, 0, scale));
    };
    // The price of row 3 is entered as 2^63 - 1 and then replaced below by the exact value:
    // 922337203685477.5808 at scale 4 has the coefficient 9223372036854775808, which is 2^63 or
    // 0x80000000 in the middle word with a low word of 0. It is the lowest amount money can hold.
    std::vector<std::vector<RowValue>> expected = {
        {int32_t(1), QStringLiteral("José Müller"), QStringLiteral("Grüße €"), dec(false, 123450, 0, 2),
         DateTime(Ticks(2024, 5, 6, 7, 8, 9, 1234567)), DateTime(Ticks(1980, 2, 29)), true, 0.25,
         int64_t(-9000000000000000000LL), Guid::Parse(u"00112233-4455-6677-8899-aabbccddeeff"),
         dec(false, 123456, 0, 4), QStringLiteral("memo é"), QStringLiteral("story ü"), QByteArray("\xCA\xFE", 2),
         QStringLiteral("ab")},  // as the client sent it: padding is the server's business
        {int32_t(2), DbNull{}, DbNull{}, DbNull{}, DbNull{}, DbNull{}, DbNull{}, DbNull{}, DbNull{}, DbNull{}, DbNull{},
         DbNull{}, DbNull{}, DbNull{}, DbNull{}},
        {int32_t(3), QStringLiteral("日本"), QStringLiteral("plain"), dec(true, 1, 0, 2), DateTime(Ticks(1900, 1, 1)),
         DateTime(Ticks(9999, 12, 31)), false, -1e100, int64_t(7), Guid::Parse(u"ffffffff-ffff-ffff-ffff-ffffffffffff"),
         dec(true, 0xFFFFFFFF, 0x7FFFFFFF, 4), QString(9000, QLatin1Char('m')), QString(5000, QChar(0x3042)),
         QByteArray(1, '\0'), QStringLiteral("xyz")}};
    // -922337203685477.5808 has the coefficient 2^63.
    expected[2][10] = RowValue(Decimal::FromParts(true, 0, 0x80000000, 0, 4));
    ASSERT_EQ(bulk->BulkRows.size(), expected.size());
    // Comparing single cells lets a failure name the row and the column, not just two unequal
    // tables.
    for (size_t r = 0; r < expected.size(); ++r)
        for (size_t c = 0; c < expected[r].size(); ++c)
            EXPECT_EQ(bulk->BulkRows[r][c], expected[r][c])
                << "row " << r << " column " << table.Columns[c].Name.toStdString() << ": "
                << DebugString(bulk->BulkRows[r][c]).toStdString();
}

TEST_F(FreeTdsTest, RefusedLoginGivesError18456) {
    StartPeer([](const Request&) { return Reply(); });
    ToolResult result = Tsql(QStringLiteral("select 1"), QStringLiteral("wrong-password"));
    EXPECT_TRUE(result.Output.contains(QStringLiteral("Msg 18456"))) << result.Output.toStdString();
    EXPECT_TRUE(result.Output.contains(QStringLiteral("Login failed for user 'vantrel_test'.")))
        << result.Output.toStdString();
    // A refused login is recorded too, marked as not accepted, and no request may follow it.
    auto logins = peer_->Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_FALSE(logins[0].Accepted);
    EXPECT_TRUE(peer_->Requests().empty());
}

// A client that will not encrypt never reaches the login when the peer
// requires encryption.
TEST_F(FreeTdsTest, PeerRequiringEncryptionTurnsAwayAPlainClient) {
    // The client is set to "off" while the peer keeps its default of requiring encryption.
    StartPeer([](const Request&) { return Reply().Rows({}); }, QStringLiteral("off"));
    ToolResult result = Tsql(QStringLiteral("select 1"));
    EXPECT_FALSE(result.Output.contains(QStringLiteral("rows affected"))) << result.Output.toStdString();
    // No login on record means that the client was turned away before it sent its name and
    // password.
    EXPECT_TRUE(peer_->Logins().empty());
    EXPECT_TRUE(peer_->Requests().empty());
}

// A client that only asks for encryption gets it for the login alone; the
// rest of the conversation is plain.
TEST_F(FreeTdsTest, LoginOnlyEncryptionCarriesTheLoginInTls) {
    // Both sides are relaxed here: the client only requests encryption and the peer does not
    // insist on it.
    StartPeer([](const Request& r) { return Shape(r, OneRow()); }, QStringLiteral("request"), false);
    ToolResult result = Tsql(QStringLiteral("select 1"));
    auto lines = TsqlLines(result.Output);
    // Rows that arrive show that the conversation went on after the login.
    ASSERT_EQ(lines.size(), 2u) << result.Output.toStdString();
    EXPECT_EQ(lines[1], QStringList({"1", "one"}));
    auto logins = peer_->Logins();
    ASSERT_EQ(logins.size(), 1u);
    // The first value is what the client offered, the second how its login actually arrived.
    // Together they tell login-only encryption from none.
    EXPECT_EQ(logins[0].ClientEncryption, 0);  // ENCRYPT_OFF: login only
    EXPECT_TRUE(logins[0].Encrypted);
}

// One combination of the peer's certificate and the authority the client trusts. Name becomes part
// of the test's name, so it may contain letters and digits only.
struct TrustCase {
    const char* Name;
    bool SelfSigned;
    bool TrustOtherCa;  // the client trusts a certificate authority that did not sign
    bool Connects;
};

class FreeTdsTrustTest : public FreeTdsTest, public ::testing::WithParamInterface<TrustCase> {};

// The certificate maker's output is what a checking TLS client accepts, and
// only that.
TEST_P(FreeTdsTrustTest, TsqlChecksThePeerCertificate) {
    const TrustCase& tc = GetParam();
    // Has to come before StartPeer, which takes both the peer's certificate and the client's CA
    // file from certs_.
    if (tc.SelfSigned)
        certs_ = MakeSelfSignedCertificate(Path("self"), QStringLiteral("localhost"));
    // Made out to the same host name, so that a refusal comes from the authority and not from the
    // name.
    CertificateFiles other = MakeCaSignedCertificate(Path("other"), QStringLiteral("localhost"));
    StartPeer([](const Request& r) { return Shape(r, OneRow()); });
    if (tc.TrustOtherCa) {
        QFile conf(Path("freetds.conf"));
        ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
        // Only the client's side changes: the peer is already running with its own certificate,
        // and tsql reads the file when it starts. The file is closed at the end of this block,
        // before that happens.
        QByteArray text = conf.readAll().replace(certs_.CaFile.toUtf8(), other.CaFile.toUtf8());
        conf.close();
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write(text);
    }
    ToolResult result = Tsql(QStringLiteral("select 1"));
    // Compared with Connects so that each case checks both directions: a trusted peer gives a
    // header and a row from exactly one request, an untrusted one must not.
    EXPECT_EQ(TsqlLines(result.Output).size() == 2, tc.Connects) << result.Output.toStdString();
    EXPECT_EQ(peer_->Requests().size() == 1, tc.Connects);
}

INSTANTIATE_TEST_SUITE_P(Certificates, FreeTdsTrustTest,
                         ::testing::Values(TrustCase{"CaSigned", false, false, true},
                                           TrustCase{"SelfSigned", true, false, true},
                                           TrustCase{"CaSignedUntrustedCa", false, true, false},
                                           TrustCase{"SelfSignedUntrustedCa", true, true, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Integrated login: tsql without a user name asks GSSAPI for a ticket to
// MSSQLSvc/localhost:<port> from a private KDC; the peer accepts it with the
// service key from the keytab.
TEST_F(FreeTdsTest, TsqlKerberosLoginIsAcceptedThroughGssapi) {
    QString why;
    if (!KdcHarness::Available(&why))
        GTEST_SKIP() << why.toStdString();
    // Taken before the KDC starts, since the end of the test compares with it. The value is copied
    // because a later change of the environment can invalidate the pointer, and the optional tells
    // an unset variable from an empty one.
    const char* original = std::getenv("KRB5_CONFIG");
    const std::optional<std::string> originalConfig = original ? std::optional<std::string>(original) : std::nullopt;
    KdcHarness kdc;
    kdc.Start();
    // StartPeer is not used because this peer has no password logins and needs the keytab.
    Options o;
    o.CertificateFile = certs_.CertificateFile;
    o.KeyFile = certs_.KeyFile;
    o.RequireEncryption = true;
    o.Kerberos = KerberosOptions{kdc.KeytabPath(), {}};
    ResultSet rs;
    rs.Columns = {Col("who", SqlType::NVarChar, 100)};
    // The handler refers to the local rs, which therefore has to exist for as long as requests are
    // served.
    peer_ = std::make_unique<Peer>(o, [&rs](const Request&) {
        ResultSet answer = rs;
        answer.Rows = {{QStringLiteral("kerberos ok")}};
        return Reply().Rows(answer);
    });
    // The order matters: the port is part of the service principal's name, so the peer starts
    // before the principal is added, and the user's ticket has to be there before tsql runs.
    peer_->Start();
    kdc.AddServicePrincipal(QStringLiteral("localhost"), peer_->Port());
    kdc.Kinit();
    // Written to the path that Env() hands to the tool, in place of the file StartPeer would have
    // made.
    QFile conf(Path("freetds.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("[peer]\n  host = localhost\n  port = %1\n  tds version = 7.4\n  encryption = require\n"
                              "  ca file = %2\n")
                   .arg(peer_->Port())
                   .arg(certs_.CaFile)
                   .toUtf8());
    conf.close();

    ToolResult result =
        RunTool({tsql_, QStringLiteral("-S"), QStringLiteral("peer"), QStringLiteral("-o"), QStringLiteral("fq")},
                Env(), QByteArray("select 1\ngo\nexit\n"));
    // Searched for in the raw output, because a result of one column has no tab for TsqlLines to
    // find.
    EXPECT_TRUE(result.Output.contains(QStringLiteral("kerberos ok"))) << result.Output.toStdString();
    auto logins = peer_->Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].Authentication, AuthenticationKind::Integrated);
    EXPECT_TRUE(logins[0].Accepted);
    // The peer must name the user that Kinit got the ticket for; no name was given on tsql's
    // command line.
    EXPECT_EQ(logins[0].Principal, kdc.UserPrincipal());
    // Stopped while rs and the KDC still exist.
    peer_->Stop();

    // Stopping removes the realm's folder and restores the environment.
    QString folder = kdc.Directory();
    kdc.Stop();
    EXPECT_FALSE(QFile::exists(folder));
    // Read afresh after Stop. If the variable was unset before the test, it has to be unset again
    // and not merely empty.
    const char* now = std::getenv("KRB5_CONFIG");
    EXPECT_EQ(now ? std::optional<std::string>(now) : std::nullopt, originalConfig);
}

}  // namespace
}  // namespace Vantrel::Testing::TdsPeer
