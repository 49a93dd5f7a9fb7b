// The TDS client against the loopback TDS peer: sign-in, TLS, commands,
// readers, cancellation, transactions and bulk copy.

#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/SqlBulkCopy.h"
#include "Platform/Tds/SqlCommand.h"
#include "Platform/Tds/SqlConnection.h"
#include "tests/Tds/TdsPeerFixture.h"
#include "tests/support/kdc/KdcHarness.h"
#include "tests/support/tds-peer/Samples.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace Vantrel::Platform;
using namespace Vantrel::Platform::Tds;
using namespace Vantrel::Testing::Tds;
using Vantrel::Testing::CertificateFiles;
using namespace std::chrono_literals;

// Runs the ordinary path once: prelogin, TLS, login, and then compares what the client reports
// about itself with what the peer logged. The other tests rely on this path through Open, so a
// failure here usually explains failures further down.
TEST_F(TdsClient, SignsInOverTlsAndReportsTheServerVersion) {
    auto& peer = StartPeer();
    auto c = Open(peer.Port());
    EXPECT_TRUE(c->IsOpen());
    EXPECT_FALSE(c->ServerVersion().isEmpty());
    EXPECT_EQ(c->Database(), QStringLiteral("master"));
    auto logins = peer.Logins();
    // The size is asserted, not merely expected, because the lines below index logins[0]; an empty
    // log would otherwise be read out of range. The exact count also shows that the client signs
    // in once, without a second attempt.
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(logins[0].Accepted);
    EXPECT_TRUE(logins[0].Encrypted);
    EXPECT_EQ(logins[0].User, QStringLiteral("sa"));
    EXPECT_EQ(logins[0].ApplicationName, QStringLiteral("Vantrel"));
    EXPECT_EQ(logins[0].Database, QStringLiteral("master"));
    EXPECT_EQ(logins[0].TdsVersion, 0x74000004u);
    EXPECT_EQ(logins[0].ClientEncryption, 1);
}

// A refused sign-in has to surface as the server's own error, with its number and text, rather
// than as a general connection failure. Callers can then tell a wrong password from an unreachable
// server, and the connection object stays closed.
TEST_F(TdsClient, RefusedLoginKeepsError18456) {
    auto& peer = StartPeer();
    auto c = Connection(peer.Port(), {}, QStringLiteral("wrong"));
    try {
        c->Open({});
        FAIL() << "opened";
    } catch (const SqlException& e) {
        EXPECT_EQ(e.Number(), 18456);
        EXPECT_FALSE(e.Errors().front().Message.isEmpty());
    }
    EXPECT_FALSE(c->IsOpen());
}

// The password mixes Latin-1 letters, two BMP ideographs, a character outside the BMP that takes
// two UTF-16 units, a space and a tilde. Scrambling works on the bytes of those units, so a
// mistake with high bytes or surrogate pairs makes the first sign-in fail.
TEST_F(TdsClient, PasswordsOfAnyCharactersSignIn) {
    // The peer unscrambles LOGIN7's password with code of its own.
    const QString password = QStringLiteral("P\u00e4ss-\u5bc6\u7801-\U0001F511 ~\u00ff");
    auto options = PeerOptions();
    options.Logins = {{QStringLiteral("sa"), password}};
    auto& peer = StartPeer({}, options);
    auto c = Connection(peer.Port(), {}, password);
    EXPECT_NO_THROW(c->Open({}));
    auto wrong = Connection(peer.Port(), {}, password.left(password.size() - 1));
    EXPECT_THROW(wrong->Open({}), SqlException);
}

// Varies three things: the server's certificate, the trust flag and whether the client is given
// the authority file. The trust flag overrides both an unknown issuer and a wrong host name, while
// without it either one is enough to refuse.
TEST_F(TdsClient, CertificatesAreCheckedUnlessTrusted) {
    struct Case {
        const char* Name;
        CertificateFiles* Server;
        bool Trust;
        bool GiveCa;
        bool Accepted;
        // Text that the failure must contain, compared without regard to case. The name mismatch
        // looks for the host name, not the word certificate, so that a failure for another reason
        // does not pass.
        const char* MessagePart;
    };
    const Case cases[] = {
        {"CA-signed for the host", ca_, false, true, true, ""},
        {"CA not trusted", ca_, false, false, false, "certificate"},
        {"self-signed refused", selfSigned_, false, false, false, "certificate"},
        {"self-signed trusted by flag", selfSigned_, true, false, true, ""},
        {"host name mismatch", other_, false, true, false, "localhost"},
        {"mismatch trusted by flag", other_, true, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a peer of its own, because the certificate is fixed when the peer starts.
        // It also gives the login check at the end of the loop an empty log to begin with.
        auto& peer = StartPeer({}, PeerOptions(*c.Server));
        SqlConnection conn(
            Settings(peer.Port(), c.Trust ? QStringLiteral(";Trust Server Certificate=True") : QString()));
        conn.SetCredential(SqlCredential(QStringLiteral("sa"), Secret(PeerPassword)));
        // The mismatch case supplies the authority of the wrong certificate, so its issuer is
        // accepted and only the host name is left to fail.
        if (c.GiveCa)
            conn.SetCertificateAuthorityFile(c.Server->CaFile);
        if (c.Accepted) {
            EXPECT_NO_THROW(conn.Open({}));
            continue;
        }
        try {
            conn.Open({});
            ADD_FAILURE() << "opened";
        } catch (const CertificateException& e) {
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QString::fromUtf8(c.MessagePart), 0, Qt::CaseInsensitive), -1)
                << e.what();
        }
        EXPECT_TRUE(peer.Logins().empty());  // no password left the client
    }
}

// Sends one row of limit values and one of nulls through the same columns, then reads them back
// with GetValue. The null row comes second, so a value left over from the first row would show up
// as a mismatch.
TEST_F(TdsClient, EveryColumnTypeIsReadExactlyWithNulls) {
    const Peer::EveryTypeSample sample = Peer::EveryType();
    const std::vector<Peer::Column>& cols = sample.Columns;
    const std::vector<RowValue>& maxRow = sample.Limits;
    const std::vector<RowValue>& nullRow = sample.Nulls;
    auto& peer = StartPeer([&](const Peer::Request&) {
        Peer::ResultSet rs;
        rs.Columns = cols;
        rs.Rows = {maxRow, nullRow};
        return Peer::Reply().Rows(rs);
    });
    auto c = Open(peer.Port());
    SqlCommand cmd(*c, QStringLiteral("SELECT * FROM everything"));
    auto r = cmd.ExecuteReader({});
    ASSERT_EQ(r->FieldCount(), int(cols.size()));
    // The indexes 28 and 5 here, and 16 further down, are positions in the sample that
    // Peer::EveryType builds. Inserting a column there shifts them, and these lines have to
    // follow.
    EXPECT_EQ(r->GetDataTypeName(28), QStringLiteral("sql_variant"));
    EXPECT_EQ(r->GetDataTypeName(5), QStringLiteral("decimal"));
    ASSERT_TRUE(r->Read({}));
    for (size_t i = 0; i < cols.size(); ++i) {
        SCOPED_TRACE(cols[i].Name.toStdString());
        EXPECT_TRUE(r->GetValue(int(i)) == maxRow[i]) << DebugString(r->GetValue(int(i))).toStdString();
    }
    EXPECT_TRUE(std::get<DateTimeOffset>(r->GetValue(16)).SameAs(std::get<DateTimeOffset>(maxRow[16])));
    ASSERT_TRUE(r->Read({}));
    for (size_t i = 0; i < cols.size(); ++i) {
        SCOPED_TRACE(cols[i].Name.toStdString());
        EXPECT_TRUE(r->GetValue(int(i)) == nullRow[i]) << DebugString(r->GetValue(int(i))).toStdString();
    }
    EXPECT_TRUE(r->IsDBNull(0));
    // Typed getters must refuse a null with InvalidCastException instead of giving back a zero or
    // an empty string. IsDBNull is the way to ask first.
    EXPECT_THROW(r->GetByte(0), InvalidCastException);
    EXPECT_THROW(r->GetString(2), InvalidCastException);
    // The reply holds one result set of two rows, so the reader must report the end of the rows
    // and then the end of the sets, both as false and without throwing.
    EXPECT_FALSE(r->Read({}));
    EXPECT_FALSE(r->NextResult({}));
}

// Decoding has to use the code page that comes with the column, not one fixed in the client. The
// same test body runs for a single-byte and a double-byte page.
TEST_F(TdsClient, VarcharFollowsTheColumnCodePage) {
    for (int codePage : {1252, 932}) {
        SCOPED_TRACE(codePage);
        const QString text = codePage == 1252 ? QStringLiteral("Gr\u00fc\u00dfe \u20ac \u0153")
                                              : QStringLiteral("\u65e5\u672c\u8a9e\uff71 ok");
        auto col = Col("v", Peer::SqlType::VarChar, 40);
        col.CodePage = codePage;
        // The handler captures col and text by reference, and both live only for this iteration.
        // No request may reach this peer once the iteration is over.
        auto& peer = StartPeer([&](const Peer::Request& req) {
            if (req.Kind == Peer::RequestKind::Rpc)
                return Peer::Reply();
            Peer::ResultSet rs;
            rs.Columns = {col};
            rs.Rows = {{text}};
            return Peer::Reply().Rows(rs);
        });
        auto c = Open(peer.Port());
        SqlCommand cmd(*c, QStringLiteral("SELECT v"));
        EXPECT_EQ(std::get<QString>(cmd.ExecuteScalar({})), text);
    }
}

// Reads variant values from the server and writes the very same values back by bulk copy.
// Comparing the arriving row with the sample shows that the value a reader gives out keeps enough
// about its text type to be sent again unchanged.
TEST_F(TdsClient, TextInASqlVariantTravelsBothWaysInEveryTextType) {
    const Peer::ResultSet sample = Peer::TextVariants();
    BulkPeer table;
    table.Columns = sample.Columns;
    // One connection needs two behaviours: the exact text SELECT v is answered with the sample,
    // and anything else goes to the bulk handler, which plays the destination table.
    auto& peer = StartPeer([&sample, bulk = table.Handler()](const Peer::Request& r) {
        return r.Sql == QLatin1String("SELECT v") ? Peer::Reply().Rows(sample) : bulk(r);
    });
    auto c = Open(peer.Port());
    // From the server, in each text type.
    SqlCommand select(*c, QStringLiteral("SELECT v"));
    auto r = select.ExecuteReader({});
    ASSERT_TRUE(r->Read({}));
    std::vector<RowValue> read;
    QStringList names;
    for (int i = 0; i < r->FieldCount(); ++i) {
        SCOPED_TRACE(r->GetName(i).toStdString());
        names << r->GetName(i);
        read.push_back(r->GetValue(i));
        EXPECT_TRUE(read.back() == sample.Rows[0][size_t(i)]) << DebugString(read.back()).toStdString();
    }
    // The reader has to be closed before the bulk copy starts, since a connection serves one open
    // reader at a time and refuses other commands meanwhile.
    r->Close();
    // And back to the server.
    VectorRows rows(names, {read});
    SqlBulkCopy bulk(*c, SqlBulkCopyOptions::Default, nullptr);
    bulk.DestinationTableName = QStringLiteral("#v");
    EXPECT_EQ(bulk.WriteToServer(rows, {}), 1);
    // The copy sends more than one request, and the rows are in the last one, so back() is the
    // request to look at. The log is taken after WriteToServer has returned.
    const auto requests = peer.Requests();
    ASSERT_FALSE(requests.empty());
    ASSERT_EQ(requests.back().BulkRows.size(), 1u);
    EXPECT_TRUE(requests.back().BulkRows[0] == sample.Rows[0]);
}

// Checks that set boundaries survive what lies between them. An empty result set still counts as a
// set, whereas the message and the bare count of 3 do not become sets of their own.
TEST_F(TdsClient, SeveralResultSetsEmptyOnesAndInfoMessages) {
    auto& peer = StartPeer([](const Peer::Request&) {
        Peer::ResultSet a, empty, b;
        a.Columns = {Col("a", Peer::SqlType::Int)};
        a.Rows = {{int32_t(1)}, {int32_t(2)}};
        empty.Columns = {Col("e", Peer::SqlType::NVarChar, 10)};
        b.Columns = {Col("b", Peer::SqlType::NVarChar, 10), Col("c", Peer::SqlType::BigInt)};
        b.Rows = {{QStringLiteral("x"), int64_t(5)}};
        return Peer::Reply().Rows(a).Info(QStringLiteral("hello"), 0).Rows(empty).Count(3).Rows(b);
    });
    auto c = Open(peer.Port());
    std::vector<QString> infos;
    c->SetInfoMessageHandler([&](const SqlError& e) { infos.push_back(e.Message); });
    SqlCommand cmd(*c, QStringLiteral("batch"));
    auto r = cmd.ExecuteReader({});
    std::vector<int> rowsPerSet;
    // ExecuteReader already stands on the first set, so the loop reads before it calls NextResult;
    // calling it first would skip set a. The sizes come out as 2, 0 and 1.
    do {
        int n = 0;
        while (r->Read({}))
            ++n;
        rowsPerSet.push_back(n);
    } while (r->NextResult({}));
    EXPECT_EQ(rowsPerSet, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(r->RecordsAffected(), 3);
    EXPECT_EQ(infos, std::vector<QString>{QStringLiteral("hello")});
}

// Places two errors between two result sets. The first set must remain readable in full, both
// errors must arrive in one exception, and the unread second set must not spoil the connection for
// later commands.
TEST_F(TdsClient, ErrorInTheMiddleOfABatchKeepsEveryErrorAndTheConnection) {
    auto& peer = StartPeer([](const Peer::Request&) {
        Peer::ResultSet a, b;
        a.Columns = {Col("a", Peer::SqlType::Int)};
        a.Rows = {{int32_t(1)}};
        b.Columns = {Col("b", Peer::SqlType::Int)};
        b.Rows = {{int32_t(2)}};
        Peer::Message first{547, 0, 16, QStringLiteral("The INSERT statement conflicted."), {}, 3};
        Peer::Message second{3621, 1, 16, QStringLiteral("The statement has been terminated."), {}, 3};
        return Peer::Reply().Rows(a).Error(first).Error(second).Rows(b);
    });
    auto c = Open(peer.Port());
    {
        SqlCommand cmd(*c, QStringLiteral("batch"));
        auto r = cmd.ExecuteReader({});
        ASSERT_TRUE(r->Read({}));
        EXPECT_EQ(r->GetInt32(0), 1);
        // The end of the rows is reported normally although errors follow in the stream. They
        // belong to the step after the set, so it is NextResult that throws.
        EXPECT_FALSE(r->Read({}));
        try {
            r->NextResult({});
            FAIL() << "no error";
        } catch (const SqlException& e) {
            // Number, Class and LineNumber of the exception come from the first error, 547. The
            // second, 3621, is only a consequence of it and is reached through Errors().
            ASSERT_EQ(e.Errors().size(), 2u);
            EXPECT_EQ(e.Number(), 547);
            EXPECT_EQ(e.Class(), 16);
            EXPECT_EQ(e.LineNumber(), 3);
            EXPECT_EQ(e.Errors()[1].Number, 3621);
            EXPECT_EQ(e.Errors()[1].State, 1);
            EXPECT_EQ(e.Errors()[1].Message, QStringLiteral("The statement has been terminated."));
        }
    }
    {
        SqlCommand cmd(*c, QStringLiteral("batch"));
        // The same reply through ExecuteNonQuery has no reader on which the caller could meet the
        // error later, so the call itself must read past the rows and throw.
        EXPECT_THROW(cmd.ExecuteNonQuery({}), SqlException);
    }
    ExpectUsable(*c, peer);
}

// A command with parameters travels as a call of sp_executesql. Its first two parameters are the
// statement and the declaration list, so the command's own parameters start at index 2.
TEST_F(TdsClient, ParametersTravelTypedThroughSpExecuteSql) {
    auto& peer = StartPeer([](const Peer::Request&) { return Peer::Reply().Count(1); });
    auto c = Open(peer.Port());
    SqlCommand cmd(*c, QStringLiteral("UPDATE t SET a = @a WHERE b = @b"));
    // One value for each kind of conversion, with a null among them. The date carries 6789012
    // ticks of 100 ns, which needs seven fractional digits, and the byte array is given its length
    // because it begins with a zero byte.
    const std::vector<RowValue> values = {int32_t(5),
                                          QStringLiteral("t\u00e9xt"),
                                          Decimal::Parse(u"-12.345"),
                                          DateTime(2024, 1, 2, 3, 4, 5, 6789012),
                                          QByteArray("\x00\x01", 2),
                                          DbNull{},
                                          Guid::Parse(u"6f9619ff-8b86-d011-b42d-00c04fc964ff"),
                                          true,
                                          2.5};
    for (size_t i = 0; i < values.size(); ++i)
        cmd.AddWithValue(QStringLiteral("@p%1").arg(i), values[i]);
    // Added without the at sign on purpose: the name must arrive as @file. Its declared length of
    // 4000 must arrive too, instead of one derived from the short value.
    cmd.Add(QStringLiteral("file"), SqlDbType::NVarChar, 4000).Value = QStringLiteral("/var/backup/x.bak");
    EXPECT_EQ(cmd.ExecuteNonQuery({}), 1);
    auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& req = requests[0];
    EXPECT_EQ(req.Kind, Peer::RequestKind::Rpc);
    EXPECT_EQ(req.Procedure, QStringLiteral("sp_executesql"));
    EXPECT_EQ(req.Sql, cmd.CommandText);
    // Nine values, plus the statement, the declarations and @file, make twelve parameters.
    ASSERT_EQ(req.Parameters.size(), values.size() + 3);
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(req.Parameters[i + 2].Name, QStringLiteral("@p%1").arg(i));
        EXPECT_TRUE(req.Parameters[i + 2].Value == values[i]) << DebugString(req.Parameters[i + 2].Value).toStdString();
    }
    EXPECT_EQ(req.Parameters.back().Name, QStringLiteral("@file"));
    EXPECT_EQ(req.Parameters.back().Type.Type, Peer::SqlType::NVarChar);
    EXPECT_EQ(req.Parameters.back().Type.Length, 4000);
    // Counts the declarations rather than comparing the whole list. Each of the nine generated
    // names contains @p once, and @file does not contain it.
    EXPECT_EQ(std::get<QString>(req.Parameters[1].Value).count(QStringLiteral("@p")), int(values.size()));
}

// Add and AddWithValue hand out references that callers keep. The command must therefore store its
// parameters so that growing the collection does not move the earlier ones; a plain vector of
// parameters would leave these pointers dangling.
TEST_F(TdsClient, AParameterGivenBackByAddStaysValidWhileMoreAreAdded) {
    auto& peer = StartPeer([](const Peer::Request&) { return Peer::Reply().Count(1); });
    auto c = Open(peer.Port());
    SqlCommand cmd(*c, QStringLiteral("SELECT 1"));
    // Collects addresses from both ways of adding, in turn, across 40 additions, enough to make a
    // growing array reallocate several times. The values are written through the addresses
    // afterwards, so a moved parameter would arrive without its number.
    std::vector<SqlParameter*> handedOut;
    for (int i = 0; i < 40; ++i)
        handedOut.push_back(i % 2 ? &cmd.Add(QStringLiteral("@p%1").arg(i), SqlDbType::Int)
                                  : &cmd.AddWithValue(QStringLiteral("@p%1").arg(i), DbNull{}));
    // Filled in only once all of them are there.
    for (int i = 0; i < 40; ++i)
        handedOut[size_t(i)]->Value = int32_t(i * 7);
    cmd.ExecuteNonQuery({});
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(requests[0].Parameters.size(), 42u);
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(requests[0].Parameters[size_t(i) + 2].Value == RowValue(int32_t(i * 7))) << i;
}

// Sends the same Japanese text three ways: as varchar with a collation, as varchar without one,
// and as nchar. Only the varchar without a collation may lose characters.
TEST_F(TdsClient, ACharacterParameterTravelsInItsOwnCollation) {
    auto& peer = StartPeer([](const Peer::Request&) { return Peer::Reply().Count(1); });
    auto c = Open(peer.Port());
    const QString japanese = QStringLiteral("\u6771\u4eac-1");
    SqlCommand cmd(*c, QStringLiteral("SELECT 1 WHERE @k = @k AND @d = @d AND @n = @n"));
    SqlParameter& key = cmd.Add(QStringLiteral("@k"), SqlDbType::VarChar, 10);
    key.Value = japanese;
    // Set after the value, so the encoding cannot take place on assignment; it has to wait until
    // the command is sent and the collation is known.
    key.Collation = Collation::FromName(u"Japanese_CI_AS");
    cmd.Add(QStringLiteral("@d"), SqlDbType::VarChar, 10).Value = japanese;  // the database's collation
    SqlParameter& unicode = cmd.Add(QStringLiteral("@n"), SqlDbType::NChar, 6);
    unicode.Value = japanese;
    unicode.Collation = key.Collation;
    cmd.ExecuteNonQuery({});
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& p = requests[0].Parameters;
    ASSERT_EQ(p.size(), 5u);
    // The declaration list names types and lengths only. The collation travels with the type
    // information of the parameter itself, which is why the code page is checked separately below.
    EXPECT_EQ(std::get<QString>(p[1].Value), QStringLiteral("@k varchar(10),@d varchar(10),@n nchar(6)"));
    // Declared with the collation given and encoded in its code page: every character arrives.
    EXPECT_EQ(p[2].Type.CodePage, 932);
    EXPECT_TRUE(p[2].Value == RowValue(japanese)) << DebugString(p[2].Value).toStdString();
    // Without one, the database's code page (1252 here) cannot hold the characters.
    EXPECT_EQ(p[3].Type.CodePage, 1252);
    // The backslash keeps the two question marks and the dash from being read as the trigraph for
    // a tilde. The expected text is two question marks followed by -1, one mark for each ideograph
    // that 1252 cannot hold.
    EXPECT_TRUE(p[3].Value == RowValue(QStringLiteral("?\?-1"))) << DebugString(p[3].Value).toStdString();
    // The four characters of the text are padded with two spaces to the declared six. The
    // collation set on this parameter changes nothing, because nchar is sent as UTF-16.
    EXPECT_TRUE(p[4].Value == RowValue(japanese + QStringLiteral("  "))) << DebugString(p[4].Value).toStdString();
}

// A scale of 0 is a real choice and must not be confused with no scale at all. The table pairs
// each setting with the declaration it must produce and with the value that must arrive after
// rounding.
TEST_F(TdsClient, TimeParametersKeepTheScaleGivenZeroIncluded) {
    auto& peer = StartPeer([](const Peer::Request&) { return Peer::Reply().Count(1); });
    auto c = Open(peer.Port());
    const DateTime moment(2024, 1, 2, 3, 4, 5, 6789012);
    struct Case {
        SqlDbType Type;
        // Optional so that 0 and not given stay apart: for datetime2, 0 declares datetime2(0),
        // while an absent scale gives datetime2(7) and keeps the ticks whole.
        std::optional<uint8_t> Scale;
        RowValue Value;
        const char* Declaration;
        RowValue Arrives;
    };
    // Rounding goes to the nearest step. The moment has 5.6789012 seconds, which becomes 6 at
    // scale 0 and 5.679 at scale 3, or 6790000 ticks. The time of 75.4 seconds goes down to 75.
    const Case cases[] = {
        {SqlDbType::DateTime2, 0, moment, "datetime2(0)", DateTime(2024, 1, 2, 3, 4, 6)},
        {SqlDbType::DateTime2, 3, moment, "datetime2(3)", DateTime(2024, 1, 2, 3, 4, 5, 6790000)},
        {SqlDbType::DateTime2, std::nullopt, moment, "datetime2(7)", moment},
        {SqlDbType::Time, 0, TimeSpan(int64_t(75) * TimeSpan::TicksPerSecond + 4'000'000), "time(0)",
         TimeSpan(int64_t(75) * TimeSpan::TicksPerSecond)},
        {SqlDbType::DateTimeOffset, 0, DateTimeOffset(moment, TimeSpan(0)), "datetimeoffset(0)",
         DateTimeOffset(DateTime(2024, 1, 2, 3, 4, 6), TimeSpan(0))},
        {SqlDbType::Decimal, std::nullopt, Decimal::Parse(u"12"), "decimal(38,0)", Decimal::Parse(u"12")},
    };
    SqlCommand cmd(*c, QStringLiteral("SELECT 1"));
    QString declarations;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SqlParameter& p = cmd.Add(QStringLiteral("@p%1").arg(i), cases[i].Type);
        p.Scale = cases[i].Scale;
        p.Value = cases[i].Value;
        // Builds the list in the exact form the client must send, with a comma and no space
        // between entries: @p0 datetime2(0),@p1 datetime2(3) and so on. A change in the client's
        // spacing breaks the comparison.
        declarations += (i ? QStringLiteral(",") : QString()) + QStringLiteral("@p%1 ").arg(i) +
                        QString::fromLatin1(cases[i].Declaration);
    }
    cmd.ExecuteNonQuery({});
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& p = requests[0].Parameters;
    ASSERT_EQ(p.size(), std::size(cases) + 2);
    EXPECT_EQ(std::get<QString>(p[1].Value), declarations);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Declaration);
        EXPECT_TRUE(p[i + 2].Value == cases[i].Arrives) << DebugString(p[i + 2].Value).toStdString();
    }
}

// Ten rows are read out of 200000, so most of the reply is outstanding when the stop comes.
// Cancelling must tell the server to stop and clear what is already under way, or the next command
// would read leftovers of this one.
TEST_F(TdsClient, StopInTheMiddleOfALargeResultCancelsAndKeepsTheConnection) {
    auto& peer = StartPeer([](const Peer::Request&) {
        Peer::ResultSet rs;
        rs.Columns = {Col("id", Peer::SqlType::Int), Col("text", Peer::SqlType::NVarChar, 100)};
        for (int i = 0; i < 200000; ++i)
            rs.Rows.push_back({int32_t(i), QStringLiteral("row %1 of many").arg(i)});
        return Peer::Reply().Rows(rs);
    });
    auto c = Open(peer.Port());
    std::stop_source stop;
    SqlCommand cmd(*c, QStringLiteral("SELECT big"));
    auto r = cmd.ExecuteReader(stop.get_token());
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(r->Read(stop.get_token()));
        EXPECT_EQ(r->GetInt32(0), i);
    }
    stop.request_stop();
    EXPECT_THROW(r->Read(stop.get_token()), OperationCanceledException);
    // The reader is destroyed before the attentions are counted. Its clean-up must not send a
    // second one after the cancelled Read has already sent the first.
    r.reset();
    EXPECT_EQ(peer.Attentions(), 1);
    EXPECT_TRUE(c->IsOpen());
    ExpectUsable(*c, peer);
}

// Both waits end in an attention to the server, but the caller must be able to tell them apart:
// SqlTimeoutException when the command's own limit ran out, OperationCanceledException when the
// caller asked to stop.
TEST_F(TdsClient, TimeOutAndStopWhileWaitingAreDistinctAndRecoverable) {
    auto& peer = StartPeer([](const Peer::Request& r) {
        if (r.Sql == QLatin1String("slow"))
            return Peer::Reply().Delay(30s).Count(1);
        return Peer::Reply();
    });
    auto c = Open(peer.Port());
    {
        SqlCommand cmd(*c, QStringLiteral("slow"));
        cmd.CommandTimeout = 1;
        try {
            cmd.ExecuteNonQuery({});
            ADD_FAILURE() << "no time-out";
        } catch (const SqlTimeoutException& e) {
            // The whole message is compared, including the singular second for a limit of 1.
            EXPECT_EQ(e.Message(), QStringLiteral("The command did not finish within its time-out of 1 second and was "
                                                  "cancelled. Allow it more time or make it do less."));
        }
        EXPECT_TRUE(c->IsOpen());
    }
    {
        // Declared before the thread that uses it. Locals are destroyed in reverse order, so the
        // jthread is joined while the stop source still exists.
        std::stop_source stop;
        std::jthread stopper([&] {
            std::this_thread::sleep_for(200ms);
            stop.request_stop();
        });
        SqlCommand cmd(*c, QStringLiteral("slow"));
        // Zero switches the time limit off, which leaves the stop after 200 ms as the only thing
        // that can end the wait before the 30 seconds are up.
        cmd.CommandTimeout = 0;
        EXPECT_THROW(cmd.ExecuteNonQuery(stop.get_token()), OperationCanceledException);
        EXPECT_TRUE(c->IsOpen());
    }
    EXPECT_EQ(peer.Attentions(), 2);
    ExpectUsable(*c, peer);
}

// Follows three transactions: one committed, one rolled back by the server and one rolled back by
// the client. After any of these endings the object is inactive, and in the first two further
// calls on it are shown to throw.
TEST_F(TdsClient, TransactionsCommitAndAServerRollbackIsAlreadyFinished) {
    auto& peer = StartPeer([](const Peer::Request& r) {
        if (r.Sql == QLatin1String("fails")) {
            return Peer::Reply()
                .Error(2627, QStringLiteral("Violation of PRIMARY KEY constraint."))
                .RollbackTransaction();
        }
        return Peer::Reply().Count(1);
    });
    auto c = Open(peer.Port());
    auto tx = c->BeginTransaction({});
    ASSERT_NE(tx->Descriptor(), 0u);
    SqlCommand inside(*c, QStringLiteral("UPDATE t SET a = 1"), tx.get());
    EXPECT_EQ(inside.ExecuteNonQuery({}), 1);
    tx->Commit({});
    EXPECT_FALSE(tx->IsActive());
    EXPECT_THROW(tx->Commit({}), TransactionCompletedException);
    auto requests = peer.Requests();
    ASSERT_GE(requests.size(), 3u);
    // Request 0 begins the transaction, 1 is the update and 2 the commit. The update must carry
    // the descriptor handed out at the start, and that descriptor stays readable after the commit.
    EXPECT_EQ(requests[1].TransactionDescriptor, tx->Descriptor());

    auto second = c->BeginTransaction({});
    SqlCommand failing(*c, QStringLiteral("fails"), second.get());
    EXPECT_THROW(failing.ExecuteNonQuery({}), SqlException);
    // The client did not end this transaction; it learned of the end from the rollback notice that
    // came with the error. Without following that notice it would believe the transaction was
    // still open.
    EXPECT_FALSE(second->IsActive());
    EXPECT_THROW(second->Rollback(), TransactionCompletedException);
    SqlCommand after(*c, QStringLiteral("UPDATE t SET a = 2"), second.get());
    // A command tied to a finished transaction must fail. Running it anyway would carry out the
    // update outside any transaction, where it could no longer be undone.
    EXPECT_THROW(after.ExecuteNonQuery({}), TransactionCompletedException);

    auto third = c->BeginTransaction({});
    third->Rollback();
    EXPECT_FALSE(third->IsActive());
    ExpectUsable(*c, peer);
}

// The commit delay of 2 s lies on purpose between a limit of 1 s, which must expire, and no limit,
// which must succeed. The transaction's limit starts from the connection's and can be changed for
// one transaction.
TEST_F(TdsClient, ATransactionEndsWithinItsOwnTimeOut) {
    // The server takes 2 s to commit; the connection's command time-out is 1 s.
    auto& peer = StartPeer([](const Peer::Request& r) {
        if (r.Kind == Peer::RequestKind::Transaction && r.Transaction == Peer::TransactionRequest::Commit)
            return Peer::Reply().Delay(2s).CommitTransaction();
        return Peer::Reply();
    });
    auto c = Open(peer.Port(), QStringLiteral(";Command Timeout=1"));
    {
        auto tx = c->BeginTransaction({});
        EXPECT_EQ(tx->CommandTimeout, 1);
        EXPECT_THROW(tx->Commit({}), SqlTimeoutException);
        EXPECT_EQ(peer.Attentions(), 1);
        // A commit that timed out leaves the transaction unfinished, so rolling back must still be
        // possible and must not throw. The peer delays only commits, so the rollback stays within
        // its 1 s.
        tx->Rollback();
    }
    auto tx = c->BeginTransaction({});
    tx->CommandTimeout = 0;
    tx->Commit({});
    EXPECT_FALSE(tx->IsActive());
    // Still 1, the attention of the first commit: the second one waited its 2 s without being
    // cancelled.
    EXPECT_EQ(peer.Attentions(), 1);
    ExpectUsable(*c, peer);
}

// The source lists its columns in another order and another letter case than the table, and lacks
// one of the table's columns. Matching goes by name, the load keeps the order of the source, and
// the names sent are spelled as in the table.
TEST_F(TdsClient, BulkCopyKeepsIdentityNullsAndMapsByName) {
    BulkPeer shape;
    auto id = Col("Id", Peer::SqlType::Int, 0, false);
    id.Identity = true;
    auto amount = Col("Amount", Peer::SqlType::Decimal);
    amount.Precision = 18;
    amount.Scale = 2;
    shape.Columns = {id, Col("Name", Peer::SqlType::NVarChar, 50), amount, Col("Note", Peer::SqlType::VarChar, 20),
                     Col("Untouched", Peer::SqlType::Int)};
    auto& peer = StartPeer(shape.Handler());
    auto c = Open(peer.Port());
    auto tx = c->BeginTransaction({});
    // The second row holds both forms of a missing value, DbNull and monostate, next to a real
    // identity. Both forms must reach the server as null or absent.
    VectorRows rows({QStringLiteral("name"), QStringLiteral("ID"), QStringLiteral("amount"), QStringLiteral("note")},
                    {{QStringLiteral("Ann"), int32_t(7), Decimal::Parse(u"1.5"), QStringLiteral("caf\u00e9")},
                     {DbNull{}, int32_t(9), DbNull{}, std::monostate{}}});
    SqlBulkCopy bulk(*c, SqlBulkCopyOptions::KeepIdentity | SqlBulkCopyOptions::KeepNulls, tx.get());
    bulk.DestinationTableName = QStringLiteral("#scramble");
    EXPECT_EQ(bulk.WriteToServer(rows, {}), 2);
    tx->Commit({});

    auto requests = peer.Requests();
    // Both pointers point into the local copy of the request log, so that vector must stay alive
    // and unchanged while they are used.
    const Peer::Request* insert = nullptr;
    const Peer::Request* load = nullptr;
    for (const auto& r : requests) {
        if (r.Sql.startsWith(QLatin1String("INSERT BULK")))
            insert = &r;
        if (r.Kind == Peer::RequestKind::BulkLoad)
            load = &r;
    }
    ASSERT_TRUE(insert && load);
    EXPECT_TRUE(insert->Sql.contains(QLatin1String("KEEP_NULLS"))) << insert->Sql.toStdString();
    EXPECT_TRUE(insert->Sql.contains(QLatin1String("[Id] int"))) << insert->Sql.toStdString();
    // A table column without a source column is left out of the statement altogether, so that it
    // is not loaded with nulls.
    EXPECT_FALSE(insert->Sql.contains(QLatin1String("Untouched")));
    EXPECT_EQ(insert->TransactionDescriptor, tx->Descriptor());
    ASSERT_EQ(load->BulkColumns.size(), 4u);
    EXPECT_EQ(load->BulkColumns[0].Name, QStringLiteral("Name"));
    EXPECT_EQ(load->BulkColumns[1].Name, QStringLiteral("Id"));
    // The server keeps the identity values sent by the column's identity flag.
    EXPECT_TRUE(load->BulkColumns[1].Identity);
    EXPECT_FALSE(load->BulkColumns[0].Identity);
    ASSERT_EQ(load->BulkRows.size(), 2u);
    EXPECT_TRUE(load->BulkRows[0][0] == RowValue(QStringLiteral("Ann")));
    EXPECT_TRUE(load->BulkRows[0][1] == RowValue(int32_t(7)));
    // The source value 1.5 is sent in a column of scale 2, so it arrives as 1.50.
    EXPECT_TRUE(load->BulkRows[0][2] == RowValue(Decimal::Parse(u"1.50")));
    EXPECT_TRUE(load->BulkRows[0][3] == RowValue(QStringLiteral("caf\u00e9")));
    // The second row must be null or absent everywhere but in the identity column. That one has
    // index 1 and is recognised by its address, since the loop has no counter.
    for (const auto& v : load->BulkRows[1]) {
        if (&v == &load->BulkRows[1][1])
            continue;
        EXPECT_TRUE(IsNullOrAbsent(v));
    }
}

// Aims at the boundary where the message fills its last packet completely. That packet must still
// be marked as the last, with no empty packet after it and no wait for more data.
TEST_F(TdsClient, BulkCopyOfAnExactMultipleOfThePacketPayload) {
    BulkPeer shape;
    shape.Columns = {Col("b", Peer::SqlType::VarBinary, 200)};
    auto& peer = StartPeer(shape.Handler());
    auto c = Open(peer.Port());
    // Eight bytes of each packet are its header, so only the rest carries the message.
    const size_t payload = size_t(c->PacketSize()) - 8;
    // Message: COLMETADATA (3 + 4 + 2 + 3 type + 3 name) + rows (1 + 2 + length) + DONE (13).
    for (size_t packets : {1u, 2u, 3u}) {
        SCOPED_TRACE(packets);
        // What remains for rows once the 15 bytes of column description and the 13 of the closing
        // DONE are taken off. With packets of 4096 bytes and one packet, that is 4088 - 28 = 4060.
        size_t remaining = packets * payload - 15 - 13;
        std::vector<std::vector<RowValue>> data;
        // 203 is the largest row the column allows: 200 bytes of data and 3 of framing. Rows of
        // 111 bytes are added until one row can take the rest. From 4060, 35 rows leave 175, so
        // the last row holds 172 bytes. Stopping at or below 203 also keeps that rest above 92, so
        // its length never turns negative.
        while (remaining > 203) {
            data.push_back({QByteArray(108, char('a' + data.size() % 26))});
            remaining -= 111;
        }
        data.push_back({QByteArray(int(remaining - 3), 'z')});
        const size_t expected = data.size();
        VectorRows rows({QStringLiteral("b")}, data);
        SqlBulkCopy bulk(*c, SqlBulkCopyOptions::KeepNulls, nullptr);
        bulk.DestinationTableName = QStringLiteral("#t");
        EXPECT_EQ(bulk.WriteToServer(rows, {}), int64_t(expected));
        auto requests = peer.Requests();
        ASSERT_FALSE(requests.empty());
        ASSERT_EQ(requests.back().Kind, Peer::RequestKind::BulkLoad);
        ASSERT_EQ(requests.back().BulkRows.size(), expected);
        EXPECT_TRUE(requests.back().BulkRows.back()[0] == data.back()[0]);
        // Empties the peer's log so that the next round judges its own requests alone.
        peer.ClearLog();
    }
}

// The value 300 does not fit a tinyint, and this shows only when row 2 is converted, after the
// load has begun. The client must abandon the started load in an orderly way, so that the server
// does not take what follows as more rows.
TEST_F(TdsClient, BulkCopyThatFailsMidwayKeepsTheConnection) {
    BulkPeer shape;
    shape.Columns = {Col("v", Peer::SqlType::TinyInt)};
    auto& peer = StartPeer(shape.Handler());
    auto c = Open(peer.Port());
    VectorRows rows({QStringLiteral("v")}, {{uint8_t(1)}, {int32_t(300)}});
    SqlBulkCopy bulk(*c, SqlBulkCopyOptions::KeepNulls, nullptr);
    bulk.DestinationTableName = QStringLiteral("#t");
    try {
        bulk.WriteToServer(rows, {});
        FAIL() << "copied";
    } catch (const TdsException& e) {
        // Rows are counted from 1 in the message, so the second entry of the vector is row 2.
        EXPECT_NE(std::string(e.what()).find("column v of row 2"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(c->IsOpen());
    ExpectUsable(*c, peer);
}

// The login at the gateway is answered with another address, and the client must connect and sign
// in there by itself. Commands then go to the target alone.
TEST_F(TdsClient, RoutingReconnectsToTheNamedServer) {
    // Started before the gateway, because its port has to be known when the gateway's routing
    // option is filled in.
    auto& target = StartPeer([](const Peer::Request&) { return Peer::Reply().Count(4); });
    auto options = PeerOptions(*ca_);
    options.Routing = Peer::Route{QStringLiteral("localhost"), target.Port()};
    auto& gateway = StartPeer({}, options);
    auto c = Open(gateway.Port());
    SqlCommand cmd(*c, QStringLiteral("UPDATE x"));
    EXPECT_EQ(cmd.ExecuteNonQuery({}), 4);
    EXPECT_EQ(target.Requests().size(), 1u);
    EXPECT_TRUE(gateway.Requests().empty());
    ASSERT_EQ(target.Logins().size(), 1u);
    EXPECT_TRUE(target.Logins()[0].Accepted);
}

// The server names the resource and the authority, the callback turns them into a token, and the
// login carries that token in place of a user and password. A token the server refuses gives the
// same error number as a wrong password.
TEST_F(TdsClient, AccessTokenThroughFederatedAuthentication) {
    auto options = PeerOptions(*ca_);
    options.FedAuth = Peer::FedAuthOptions{QStringLiteral("token-123")};
    auto& peer = StartPeer({}, options);
    for (const QString& token : {QStringLiteral("token-123"), QStringLiteral("wrong")}) {
        SqlConnection c(Settings(peer.Port()));
        c.SetCertificateAuthorityFile(ca_->CaFile);
        QString resource, authority;
        c.SetAccessTokenCallback([&](const QString& r, const QString& a, std::stop_token) {
            resource = r;
            authority = a;
            return AccessToken{token, QDateTime::currentDateTimeUtc().addSecs(3600)};
        });
        if (token == QLatin1String("wrong")) {
            try {
                c.Open({});
                ADD_FAILURE() << "opened";
            } catch (const SqlException& e) {
                EXPECT_EQ(e.Number(), 18456);
            }
            continue;
        }
        c.Open({});
        // The callback must be given what the server announced. Values built into the client would
        // fail with a server that names others.
        EXPECT_EQ(resource, options.FedAuth->Spn);
        EXPECT_EQ(authority, options.FedAuth->StsUrl);
        auto logins = peer.Logins();
        // The peer is shared by both rounds and its log grows, so the latest login is the one
        // examined.
        ASSERT_FALSE(logins.empty());
        EXPECT_EQ(logins.back().Authentication, Peer::AuthenticationKind::AccessToken);
        EXPECT_EQ(logins.back().FedAuthLibrary, 2);
        EXPECT_TRUE(logins.back().User.isEmpty());
    }
}

// The order of the set-up matters. The realm must run before its keytab path is handed to the
// peer, the peer must have a port before its service principal can be added, and the ticket must
// be fetched before Open uses it.
TEST_F(TdsClient, KerberosSignInAgainstTheTestRealm) {
    QString why;
    // Where the realm's tools are missing the test is skipped with the reason, rather than failing
    // on machines that cannot run it.
    if (!Vantrel::Testing::KdcHarness::Available(&why))
        GTEST_SKIP() << why.toStdString();
    Vantrel::Testing::KdcHarness kdc;
    kdc.Start();
    auto options = PeerOptions(*ca_);
    options.Kerberos = Peer::KerberosOptions{kdc.KeytabPath(), {}};
    auto& peer = StartPeer({}, options);
    kdc.AddServicePrincipal(QStringLiteral("localhost"), peer.Port());
    kdc.Kinit();
    SqlConnection c(Settings(peer.Port(), QStringLiteral(";Integrated Security=True")));
    c.SetCertificateAuthorityFile(ca_->CaFile);
    c.Open({});
    auto logins = peer.Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].Authentication, Peer::AuthenticationKind::Integrated);
    EXPECT_EQ(logins[0].Principal, kdc.UserPrincipal());
}

// The socket listens but never accepts. The system completes the TCP connection from the backlog
// by itself, so connecting succeeds and the client is left waiting for a first answer that never
// comes.
TEST_F(TdsClient, ConnectTimeOutAndStopEndASilentServer) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port field is still zero, so the system picks a free port; getsockname then tells which
    // one it was.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    const uint16_t port = ntohs(a.sin_port);
    {
        auto c = Connection(port, QStringLiteral(";Connect Timeout=1"));
        try {
            c->Open({});
            ADD_FAILURE() << "opened";
        } catch (const SqlTimeoutException& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral(" did not finish within 1 second. "))) << e.what();
        }
    }
    {
        // With the limit switched off, only the stop request can end this wait. It also shows that
        // Open watches its token while waiting for the server, not just at the start.
        auto c = Connection(port, QStringLiteral(";Connect Timeout=0"));
        std::stop_source stop;
        std::jthread stopper([&] {
            std::this_thread::sleep_for(200ms);
            stop.request_stop();
        });
        EXPECT_THROW(c->Open(stop.get_token()), OperationCanceledException);
    }
    ::close(listener);
}

// Covers two rules that belong together: an open reader blocks other commands on its connection,
// and closing it early makes the connection free again.
TEST_F(TdsClient, ClosingAReaderEarlyReadsTheRestAndOneReaderAtATime) {
    auto& peer = StartPeer([](const Peer::Request&) {
        Peer::ResultSet rs;
        rs.Columns = {Col("id", Peer::SqlType::Int)};
        for (int i = 0; i < 5000; ++i)
            rs.Rows.push_back({int32_t(i)});
        return Peer::Reply().Rows(rs).Count(2);
    });
    auto c = Open(peer.Port());
    SqlCommand cmd(*c, QStringLiteral("SELECT"));
    auto r = cmd.ExecuteReader({});
    ASSERT_TRUE(r->Read({}));
    SqlCommand other(*c, QStringLiteral("SELECT"));
    EXPECT_THROW(other.ExecuteNonQuery({}), InvalidOperationException);
    r->Close();
    // The count of 2 stands behind the 5000 rows, of which only one was read. It can be known here
    // only if Close read on to the end of the reply instead of dropping it.
    EXPECT_EQ(r->RecordsAffected(), 2);
    ExpectUsable(*c, peer);
}

// The rows never end by themselves, so the copy can finish only by noticing the token between
// rows. The server has by then received part of a load, which must be called off before the
// connection can be used again.
TEST_F(TdsClient, StopDuringBulkCopyAbandonsItAndKeepsTheConnection) {
    BulkPeer shape;
    shape.Columns = {Col("v", Peer::SqlType::NVarChar, 100)};
    auto& peer = StartPeer(shape.Handler());
    auto c = Open(peer.Port());
    std::stop_source stop;
    class StoppingRows : public IDataReader {
    public:
        explicit StoppingRows(std::stop_source& s) : stop_(s) {}
        int FieldCount() const override { return 1; }
        QString GetName(int) const override { return QStringLiteral("v"); }
        bool Read() override {
            // The stop is requested from inside the 5000th Read, on the copying thread. It
            // therefore comes at a fixed row and does not depend on timing.
            if (++n_ == 5000)
                stop_.request_stop();
            return true;  // endless without the stop
        }
        RowValue GetValue(int) const override { return QStringLiteral("value %1").arg(n_); }

    private:
        std::stop_source& stop_;
        int n_ = 0;
    } rows(stop);
    SqlBulkCopy bulk(*c, SqlBulkCopyOptions::KeepNulls, nullptr);
    bulk.DestinationTableName = QStringLiteral("#t");
    EXPECT_THROW(bulk.WriteToServer(rows, stop.get_token()), OperationCanceledException);
    EXPECT_TRUE(c->IsOpen());
    ExpectUsable(*c, peer);
}

// The peer sends a complete row and then closes the connection instead of ending its reply.
// Reaching the end of the data must count as a failure, since more could have followed.
TEST_F(TdsClient, AServerThatDropsTheConnectionGivesAClearFailure) {
    auto& peer = StartPeer([](const Peer::Request&) {
        Peer::ResultSet rs;
        rs.Columns = {Col("id", Peer::SqlType::Int)};
        rs.Rows = {{int32_t(1)}};
        return Peer::Reply().Rows(rs).Disconnect();
    });
    auto c = Open(peer.Port());
    SqlCommand cmd(*c, QStringLiteral("SELECT"));
    // Declared outside the try block so that the reader can still be examined after the exception.
    std::unique_ptr<SqlDataReader> r;
    try {
        r = cmd.ExecuteReader({});
        // The loss may be noticed by Read or by NextResult, so both are in the same try block, and
        // reaching the line after them is the failure.
        while (r->Read({})) {}
        r->NextResult({});
        FAIL() << "no failure";
    } catch (const TdsException& e) {
        EXPECT_NE(std::string(e.what()).find("closed the connection"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(c->IsOpen());
    // A reader of the lost reply does not pretend that its rows simply ended.
    ASSERT_TRUE(r);
    EXPECT_THROW(r->NextResult({}), InvalidOperationException);
    // Closing must stay possible without an exception, because callers close readers while they
    // are already handling the first error.
    EXPECT_NO_THROW(r->Close());
    SqlCommand again(*c, QStringLiteral("SELECT"));
    EXPECT_THROW(again.ExecuteNonQuery({}), InvalidOperationException);
}

// The prefix, the two short names for the local machine and stray spaces must all lead to the same
// server, and to a name that its certificate covers, since the certificate is checked here.
TEST_F(TdsClient, DataSourceFormsReachTheServer) {
    auto& peer = StartPeer();
    for (const QString& source : {QStringLiteral("tcp:localhost,%1"), QStringLiteral(".,%1"),
                                  QStringLiteral("(local),%1"), QStringLiteral(" localhost , %1 ")}) {
        SCOPED_TRACE(source.toStdString());
        SqlConnectionStringBuilder b;
        b.DataSource = source.arg(peer.Port());
        b.InitialCatalog = QStringLiteral("master");
        SqlConnection c(b);
        c.SetCredential(SqlCredential(QStringLiteral("sa"), Secret(PeerPassword)));
        c.SetCertificateAuthorityFile(ca_->CaFile);
        EXPECT_NO_THROW(c.Open({}));
        // The connection gives back the text as it was written, not the host and port taken from
        // it.
        EXPECT_EQ(c.DataSource(), b.DataSource);
    }
}

// The data source has an instance name but no port, so the client must ask the SQL Server Browser
// on UDP port 1434 first. A thread of the test plays that service and answers with the peer's
// port.
TEST_F(TdsClient, InstanceNameIsLookedUpWithTheSqlBrowser) {
    int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(1434);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The protocol fixes the port number, so the test cannot choose a free one. If something else
    // holds it, the test is skipped.
    if (::bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(udp);
        GTEST_SKIP() << "UDP port 1434 is in use here";
    }
    auto& peer = StartPeer();
    std::jthread browser([&, port = peer.Port()] {
        char buffer[512];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = ::recvfrom(udp, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // A request is one type byte, the name and a closing byte, so the name is n - 2 bytes
        // long: 6 bytes in total for INST.
        if (n < 2 || buffer[0] != 0x04 || QByteArray(buffer + 1, int(n) - 2) != "INST")
            return;
        QByteArray body = "ServerName;HOST;InstanceName;INST;IsClustered;No;Version;16.0.1000.6;tcp;" +
                          QByteArray::number(port) + ";;";
        QByteArray reply;
        // The reply has a type byte, the length of the body with its low byte first, and then the
        // body. The two appends must stay in that order, or the client would read a wrong length.
        reply.append(char(0x05)).append(char(body.size() & 0xFF)).append(char(body.size() >> 8)).append(body);
        ::sendto(udp, reply.constData(), size_t(reply.size()), 0, reinterpret_cast<sockaddr*>(&from), len);
    });
    SqlConnectionStringBuilder b;
    b.DataSource = QStringLiteral("localhost\\INST");
    b.ConnectTimeout = 10;
    SqlConnection c(b);
    c.SetCredential(SqlCredential(QStringLiteral("sa"), Secret(PeerPassword)));
    c.SetCertificateAuthorityFile(ca_->CaFile);
    EXPECT_NO_THROW(c.Open({}));
    // Joined before the socket is closed, because the thread receives and sends on it.
    browser.join();
    ::close(udp);
    ASSERT_EQ(peer.Logins().size(), 1u);
    // The login names the server as the user wrote it, with the instance, although the connection
    // itself was made to the port that was looked up.
    EXPECT_EQ(peer.Logins()[0].ServerName, QStringLiteral("localhost\\INST"));
}

// ---- token streams a scripted server sends as raw bytes --------------------

TEST_F(TdsClient, SeverityTwentyOrAboveEndsTheConnectionKeepingTheServersMessage) {
    // The server may close the connection at once or end its reply properly. In both cases the
    // caller must get the server's error, and a lost connection must not hide it behind a message
    // of its own.
    for (bool drop : {true, false}) {
        SCOPED_TRACE(drop ? "the server drops the connection after the error" : "the server ends its reply");
        auto& peer = StartPeer([drop](const Peer::Request&) {
            Peer::Reply r;
            r.Error(596, QStringLiteral("Cannot continue the execution because the session is in the kill state."), 21);
            if (drop)
                r.Disconnect();
            return r;
        });
        auto c = Open(peer.Port());
        SqlCommand cmd(*c, QStringLiteral("SELECT 1"));
        const Outcome o = OutcomeOf([&] { cmd.ExecuteNonQuery({}); });
        ASSERT_TRUE(o.Sql) << o.Describe();
        EXPECT_EQ(o.Sql->Number(), 596);
        EXPECT_EQ(o.Sql->Class(), 21);
        EXPECT_FALSE(c->IsOpen());
        SqlCommand again(*c, QStringLiteral("SELECT 1"));
        // The client itself must treat the connection as ended, even where the server left it
        // open.
        EXPECT_THROW(again.ExecuteNonQuery({}), InvalidOperationException);
    }
}

TEST_F(TdsClient, AServerErrorStatusWithoutAnErrorTokenIsAFailure) {
    // DONE with DONE_SRVERROR: the results must be discarded, even though no
    // ERROR token says why.
    ByteWriter w;
    // The token is written by hand to put a server error status into a reply that has no error
    // message to go with it.
    WriteDoneToken(w, 0xFD, 0x0100 | 0x0001 | 0x0010, 0xC3, 5);
    auto& peer = StartPeer([raw = Tokens(w)](const Peer::Request&) { return Peer::Reply().Raw(raw); });
    auto c = Open(peer.Port());
    SqlCommand cmd(*c, QStringLiteral("UPDATE t SET a = 1"));
    const Outcome o = OutcomeOf([&] { cmd.ExecuteNonQuery({}); });
    ASSERT_TRUE(o.Sql) << o.Describe();
    // There is no class from the server, so the client supplies one. At 20 or above it matches
    // what happens to the connection, which is closed just as after a severe error.
    EXPECT_GE(o.Sql->Class(), 20);
    EXPECT_FALSE(c->IsOpen());
}

// The first statement reports 2 rows and the second ends with an error status but no message. The
// earlier success must not cover the failure, yet unlike a server error this leaves the connection
// open.
TEST_F(TdsClient, AnErrorStatusWithoutAnErrorTokenIsAFailureThatKeepsTheConnection) {
    ByteWriter w;
    WriteDoneToken(w, 0xFD, 0x0002 | 0x0001, 0xC3, 0);
    auto& peer = StartPeer([raw = Tokens(w)](const Peer::Request&) { return Peer::Reply().Count(2).Raw(raw); });
    auto c = Open(peer.Port());
    SqlCommand cmd(*c, QStringLiteral("UPDATE t SET a = 1; UPDATE u SET b = 2"));
    const Outcome o = OutcomeOf([&] { cmd.ExecuteNonQuery({}); });
    ASSERT_TRUE(o.Sql) << o.Describe();
    EXPECT_TRUE(c->IsOpen());
    ExpectUsable(*c, peer);
}

// The class decides what becomes of an error token, not the kind of token. At 10 it goes to the
// message handler and the command returns its count; class 16 throws elsewhere in these tests, and
// class 21 also ends the connection.
TEST_F(TdsClient, ErrorTokensOfSeverityTenOrLessAreInformation) {
    auto& peer = StartPeer([](const Peer::Request&) {
        return Peer::Reply().Error(50000, QStringLiteral("Only a warning."), 10).Count(1);
    });
    auto c = Open(peer.Port());
    std::vector<SqlError> infos;
    c->SetInfoMessageHandler([&](const SqlError& e) { infos.push_back(e); });
    SqlCommand cmd(*c, QStringLiteral("RAISERROR('Only a warning.', 10, 1)"));
    EXPECT_EQ(cmd.ExecuteNonQuery({}), 1);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].Number, 50000);
    EXPECT_EQ(infos[0].Class, 10);
    EXPECT_TRUE(c->IsOpen());
}

TEST_F(TdsClient, TokensAroundAResultSetArePassedOverOrApplied) {
    // COLMETADATA, TABNAME, COLINFO, ORDER, ROW, DONE as a server sends them
    // for a browse-mode query, with ENVCHANGEs of several kinds before.
    ByteWriter w;
    // The new value comes first and the old one second. The database and packet size changes must
    // show in the connection at the end of the test; the language change is merely passed over.
    WriteEnvChange(w, 1, u"scratch", u"master");
    WriteEnvChange(w, 4, u"8192", u"4096");
    WriteEnvChange(w, 2, u"Deutsch", u"us_english");
    {
        // The length written in front of the change covers its 5 bytes, so a client can step over
        // a kind it does not know and find the next token in place.
        ByteWriter unknown;  // a kind this client does not know
        unknown.U8(0x7E);
        unknown.U8(2);
        unknown.U8(0xAA);
        unknown.U8(0xBB);
        unknown.U8(0);
        w.U8(0xE3);
        w.U16(uint16_t(unknown.Size()));
        w.Raw(unknown.Bytes().data(), unknown.Size());
    }
    w.U8(0x81);
    w.U16(2);
    for (const char16_t* name : {u"id", u"name"}) {
        w.U32(0);
        w.U16(0x0001);
        // The int column needs nothing after its type byte. The nvarchar column has a length of
        // 20, counted in bytes and so ten characters, followed by five bytes of collation.
        if (name[0] == u'i') {
            w.U8(0x38);
        } else {
            w.U8(0xE7);
            w.U16(20);
            w.U32(0x00D00409);
            w.U8(52);
        }
        w.BVarChar(QStringView(name));
    }
    w.U8(0xA4);  // TABNAME: one table of two parts
    {
        // Built in a writer of its own because the length stands in front of the content and is
        // known only once the content is complete. The same is done for COLINFO below.
        ByteWriter t;
        t.U8(2);
        t.UsVarChar(u"dbo");
        t.UsVarChar(u"people");
        w.U16(uint16_t(t.Size()));
        w.Raw(t.Bytes().data(), t.Size());
    }
    w.U8(0xA5);  // COLINFO: column 1 of table 1, key; column 2 renamed
    {
        ByteWriter ci;
        ci.U8(1);
        ci.U8(1);
        ci.U8(0x08);
        // The entry for column 2 has a name after its three bytes and the one for column 1 has
        // none, so the entries differ in size.
        ci.U8(2);
        ci.U8(1);
        ci.U8(0x20);
        ci.BVarChar(u"fullname");
        w.U16(uint16_t(ci.Size()));
        w.Raw(ci.Bytes().data(), ci.Size());
    }
    w.U8(0xA9);  // ORDER BY column 1
    w.U16(2);
    w.U16(1);
    for (int32_t id : {7, 8}) {
        w.U8(0xD1);
        // The int is fixed in size and sent bare, while the text has a length in front of it: 2
        // bytes for one UTF-16 character. The rows read back as 7a and 8b.
        w.I32(id);
        w.U16(2);
        w.Utf16(id == 7 ? u"a" : u"b");
    }
    WriteDoneToken(w, 0xFD, 0x0011, 0xC1, 2);
    auto& peer = StartPeer([raw = Tokens(w)](const Peer::Request&) { return Peer::Reply().Raw(raw); });
    auto c = Open(peer.Port());
    SqlCommand cmd(*c, QStringLiteral("SELECT id, name FROM dbo.people ORDER BY id FOR BROWSE"));
    auto r = cmd.ExecuteReader({});
    ASSERT_EQ(r->FieldCount(), 2);
    std::vector<QString> names;
    while (r->Read({}))
        names.push_back(QString::number(r->GetInt32(0)) + r->GetString(1));
    r->Close();
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("7a"), QStringLiteral("8b")}));
    EXPECT_EQ(c->Database(), QStringLiteral("scratch"));
    EXPECT_EQ(c->PacketSize(), 8192);
    ExpectUsable(*c, peer);
}

// Feeds the client prepared answers to its login. A bad answer must be refused once it has been
// read; waiting for more until the time limit would also end in an exception, but counts as a
// failure here.
TEST_F(TdsClient, LoginRepliesAreCheckedWithoutWaitingForMore) {
    struct Case {
        const char* Name;
        QByteArray Reply;
        bool Opens;
        const char* MessagePart;
    };
    // Adds the closing DONE to whatever tokens a case writes, so each answer is complete and gives
    // the client no reason to wait.
    auto reply = [](auto&& write) {
        ByteWriter w;
        write(w);
        WriteDoneToken(w, 0xFD, 0);
        return Tokens(w);
    };
    const Case cases[] = {
        {"TDS 7.4 acknowledged", reply([](ByteWriter& w) { WriteLoginAck(w, 0x74000004); }), true, ""},
        {"TDS 7.3 acknowledged", reply([](ByteWriter& w) { WriteLoginAck(w, 0x730B0003); }), true, ""},
        {"TDS 7.1 acknowledged", reply([](ByteWriter& w) { WriteLoginAck(w, 0x71000001); }), false, "TDS"},
        {"unknown TDS version", reply([](ByteWriter& w) { WriteLoginAck(w, 0x09000000); }), false, "TDS"},
        {"SSPI token to a SQL login, no acknowledgement", reply([](ByteWriter& w) {
             w.U8(0xED);
             w.U16(4);
             w.U32(0x01020304);
         }),
         false, ""},
        {"no acknowledgement at all", reply([](ByteWriter&) {}), false, ""},
        {"acknowledgement of a feature not asked for", reply([](ByteWriter& w) {
             // The acknowledgement is the same as in the first case, which opens. Only the feature
             // entry after it can be the cause of the refusal.
             WriteLoginAck(w, 0x74000004);
             w.U8(0xAE);
             w.U8(0x0A);
             w.U32(1);
             w.U8(1);
             w.U8(0xFF);
         }),
         false, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        auto options = PeerOptions(*ca_);
        options.LoginReplyTokens = k.Reply;
        auto& peer = StartPeer({}, options);
        auto c = Connection(peer.Port());
        if (k.Opens) {
            EXPECT_NO_THROW(c->Open({}));
            EXPECT_TRUE(c->IsOpen());
            continue;
        }
        try {
            c->Open({});
            ADD_FAILURE() << "opened";
        } catch (const SqlTimeoutException& e) {
            ADD_FAILURE() << "waited for a reply that never comes: " << e.what();
        } catch (const TdsException& e) {
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QString::fromUtf8(k.MessagePart)), -1) << e.what();
        }
        EXPECT_FALSE(c->IsOpen());
    }
}

// The client repeats in its login what the server's prelogin answer said about federated
// authentication. Running both settings shows that the value is copied and not constant, and that
// sign-in works either way.
TEST_F(TdsClient, FederatedAuthenticationEchoesThePreloginRequirement) {
    for (bool required : {true, false}) {
        SCOPED_TRACE(required);
        auto options = PeerOptions(*ca_);
        options.FedAuth = Peer::FedAuthOptions{QStringLiteral("token-123")};
        options.FedAuth->RequiredInPrelogin = required;
        auto& peer = StartPeer({}, options);
        SqlConnection c(Settings(peer.Port()));
        c.SetCertificateAuthorityFile(ca_->CaFile);
        c.SetAccessTokenCallback([](const QString&, const QString&, std::stop_token) {
            return AccessToken{QStringLiteral("token-123"), QDateTime::currentDateTimeUtc().addSecs(3600)};
        });
        c.Open({});
        auto logins = peer.Logins();
        ASSERT_EQ(logins.size(), 1u);
        EXPECT_EQ(logins[0].FedAuthEcho, required);
    }
}

TEST_F(TdsClient, DoubleByteTextSplitAcrossPacketsAndChunksIsReadWhole) {
    // One ASCII character first, so that double-byte characters straddle the
    // 512-byte packets and the 8000-byte chunks of the (max) value.
    const QString shortText = QLatin1Char('A') + QString(3999, QChar(0x65E5));
    // In code page 932 this is 1 + 12000 + 1 + 1 = 12003 bytes, more than one chunk. The pairs
    // start at odd offsets, so one pair occupies bytes 7999 and 8000 and is cut by the end of the
    // first chunk. The closing single-byte characters reveal a decoder that has slipped by a byte.
    const QString longText = QLatin1Char('A') + QString(6000, QChar(0x672C)) + QStringLiteral("\uff71z");
    auto fixed = Col("v", Peer::SqlType::VarChar, 8000);
    auto max = Col("m", Peer::SqlType::VarChar, Peer::Column::Max);
    fixed.CodePage = max.CodePage = 932;
    auto options = PeerOptions(*ca_);
    options.PacketSize = 512;
    auto& peer = StartPeer(
        [&](const Peer::Request&) {
            Peer::ResultSet rs;
            rs.Columns = {Col("n", Peer::SqlType::Int), fixed, max};
            // A short value and a null follow the long row, so a half character or a length left
            // over from the first row would spoil the second.
            rs.Rows = {{int32_t(1), shortText, longText}, {int32_t(2), longText.left(100), DbNull{}}};
            return Peer::Reply().Rows(rs);
        },
        options);
    auto c = Open(peer.Port());
    EXPECT_EQ(c->PacketSize(), 512);
    SqlCommand cmd(*c, QStringLiteral("SELECT n, v, m"));
    auto r = cmd.ExecuteReader({});
    ASSERT_TRUE(r->Read({}));
    EXPECT_EQ(r->GetString(1), shortText);
    EXPECT_EQ(r->GetString(2), longText);
    ASSERT_TRUE(r->Read({}));
    EXPECT_EQ(r->GetString(1), longText.left(100));
    EXPECT_TRUE(r->IsDBNull(2));
    EXPECT_FALSE(r->Read({}));
}

// What a procedure sends after its rows must be read without being taken for a result set or a row
// count. One output value is long and one is null, so skipping has to work for both forms.
TEST_F(TdsClient, ReturnValuesAndStatusOfAProcedureArePassedOver) {
    auto& peer = StartPeer([](const Peer::Request&) {
        Peer::ResultSet rs;
        rs.Columns = {Col("a", Peer::SqlType::Int)};
        rs.Rows = {{int32_t(1)}, {int32_t(2)}};
        auto amount = Col("", Peer::SqlType::Decimal);
        amount.Precision = 38;
        amount.Scale = 4;
        return Peer::Reply()
            .Rows(rs)
            .Count(3)
            .ReturnStatus(-6)
            .OutputParameter(QStringLiteral("@text"), Col("", Peer::SqlType::NVarChar, Peer::Column::Max),
                             QString(9000, QLatin1Char('t')))
            .OutputParameter(QStringLiteral("@amount"), amount, Decimal::Parse(u"-1.2345"))
            .OutputParameter(QStringLiteral("@none"), Col("", Peer::SqlType::DateTime2), DbNull{});
    });
    auto c = Open(peer.Port());
    SqlCommand cmd(*c, QStringLiteral("EXEC p @x"));
    cmd.AddWithValue(QStringLiteral("x"), int32_t(1));
    auto r = cmd.ExecuteReader({});
    int rows = 0;
    while (r->Read({}))
        ++rows;
    EXPECT_EQ(rows, 2);
    // To answer false the reader has to pass the status and all three output values, among them a
    // text of 9000 characters.
    EXPECT_FALSE(r->NextResult({}));
    r->Close();
    EXPECT_EQ(r->RecordsAffected(), 3);
    ExpectUsable(*c, peer);
}

// The data source is an address, so the check must compare it with the addresses in the
// certificate. Looking only for a host name would refuse this valid server.
TEST_F(TdsClient, AnIpAddressIsCheckedAgainstTheCertificatesAddresses) {
    auto& peer = StartPeer();
    SqlConnection c(QStringLiteral("Data Source=127.0.0.1,%1;Connect Timeout=20").arg(peer.Port()));
    c.SetCredential(SqlCredential(QStringLiteral("sa"), Secret(PeerPassword)));
    c.SetCertificateAuthorityFile(ca_->CaFile);
    EXPECT_NO_THROW(c.Open({}));
}

// Refusing TLS must end the attempt before the login is sent, because the login contains the
// password. The empty login log is the actual proof; the exception alone would not show it.
TEST_F(TdsClient, AServerWithoutEncryptionNeverSeesTheLogin) {
    Peer::Options options;
    options.Logins = {{QStringLiteral("sa"), PeerPassword}};  // no certificate: the peer offers no TLS
    auto& peer = StartPeer({}, options);
    auto c = Connection(peer.Port());
    EXPECT_THROW(c->Open({}), TlsException);
    EXPECT_FALSE(c->IsOpen());
    EXPECT_TRUE(peer.Logins().empty());
}

// Sends the same large statement before and after the server lowers the packet size, and compares
// the largest packet the peer saw each time.
TEST_F(TdsClient, APacketSizeChangeAppliesToTheNextRequests) {
    ByteWriter w;
    WriteEnvChange(w, 4, u"512", u"4096");
    auto& peer = StartPeer([raw = Tokens(w)](const Peer::Request& r) {
        return r.Sql == QLatin1String("shrink") ? Peer::Reply().Raw(raw) : Peer::Reply();
    });
    auto c = Open(peer.Port());
    const uint32_t granted = uint32_t(c->PacketSize());
    // Guards the test itself: if the size granted at login were already 512, the change would have
    // no visible effect.
    ASSERT_GT(granted, 512u);
    // The text has 3009 characters and takes 6018 bytes in UTF-16, so it needs several packets of
    // 512 bytes and fills at least one of them completely.
    const QString large = QStringLiteral("SELECT '%1'").arg(QString(3000, QLatin1Char('x')));
    SqlCommand(*c, large).ExecuteNonQuery({});
    SqlCommand(*c, QStringLiteral("shrink")).ExecuteNonQuery({});
    EXPECT_EQ(c->PacketSize(), 512);
    SqlCommand(*c, large).ExecuteNonQuery({});
    auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_GT(requests[0].LargestPacket, 512u);
    EXPECT_LE(requests[0].LargestPacket, granted);
    // Equality is meant here: a larger packet would break the new limit, and a smaller one would
    // mean that packets are not being filled.
    EXPECT_EQ(requests[2].LargestPacket, 512u);
    EXPECT_EQ(requests[2].Sql, large);
}
