// How the client's session copes with replies a broken or hostile server
// sends and with failures that cost the connection, against the loopback peer.

#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/SqlBulkCopy.h"
#include "Platform/Tds/SqlCommand.h"
#include "Platform/Tds/SqlConnection.h"
#include "tests/Tds/TdsPeerFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <thread>

using namespace Vantrel::Platform;
using namespace Vantrel::Platform::Tds;
using namespace Vantrel::Testing::Tds;
using namespace std::chrono_literals;

namespace {

// Longer than any call of these tests takes when the client keeps its limits.
constexpr auto Endless = 120s;

Peer::ResultSet ManyRows() {
    Peer::ResultSet rs;
    rs.Columns = {Col("id", Peer::SqlType::Int), Col("text", Peer::SqlType::NVarChar, 100)};
    for (int i = 0; i < 100; ++i)
        rs.Rows.push_back({int32_t(i), QStringLiteral("row %1 of a stream without end").arg(i)});
    return rs;
}

// COLMETADATA of one int column named a, then a ROW holding `value`.
void WriteIntRow(ByteWriter& w, int32_t value) {
    w.U8(0x81);
    w.U16(1);
    w.U32(0);
    w.U16(1);
    w.U8(0x38);
    w.BVarChar(u"a");
    w.U8(0xD1);
    w.I32(value);
}

// Runs a command that stops when `stop` asks or its time-out passes.
Outcome RunCommand(SqlConnection& c, int timeoutSeconds, std::stop_source* stopAfter) {
    std::jthread stopper;
    if (stopAfter)
        stopper = std::jthread([stopAfter](std::stop_token) {
            std::this_thread::sleep_for(300ms);
            stopAfter->request_stop();
        });
    SqlCommand cmd(c, QStringLiteral("SELECT stream"));
    cmd.CommandTimeout = timeoutSeconds;
    return OutcomeOf([&] { cmd.ExecuteNonQuery(stopAfter ? stopAfter->get_token() : std::stop_token()); });
}

}  // namespace

TEST_F(TdsClient, RowCountsAboveTwoToTheThirtyTwoArriveWhole) {
    static constexpr int64_t large = (int64_t(1) << 32) + 5;
    auto& peer = StartPeer([](const Peer::Request&) { return Peer::Reply().Count(large).Count(7); });
    auto c = Open(peer.Port());
    SqlCommand update(*c, QStringLiteral("UPDATE big SET a = 1"));
    EXPECT_EQ(update.ExecuteNonQuery({}), large + 7);
    SqlCommand again(*c, QStringLiteral("UPDATE big SET a = 1"));
    auto r = again.ExecuteReader({});
    r->Close();
    EXPECT_EQ(r->RecordsAffected(), large + 7);
}

TEST_F(TdsClient, RepliesWithoutTheirFinalDoneAreProtocolErrors) {
    ByteWriter rows;
    WriteIntRow(rows, 7);
    ByteWriter finalDone;
    WriteDoneToken(finalDone, 0xFD, 0);
    struct Case {
        const char* Name;
        Peer::Reply Reply;
        const char* Fault;
    };
    const Case cases[] = {
        {"an empty reply", Peer::Reply().WithoutFinalDone(), "without its final DONE"},
        {"a reply that ends on a DONE announcing more", Peer::Reply().Count(5).WithoutFinalDone(),
         "DONE announcing more results"},
        {"a reply that ends after a row", Peer::Reply().Raw(Tokens(rows)).WithoutFinalDone(), "without its final DONE"},
        {"tokens after the final DONE", Peer::Reply().Raw(Tokens(finalDone)).Count(1), "after the final DONE"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        auto& peer = StartPeer([reply = k.Reply](const Peer::Request&) { return reply; });
        auto c = Open(peer.Port());
        SqlCommand cmd(*c, QStringLiteral("UPDATE t SET a = 1"));
        const Outcome o = OutcomeOf([&] { cmd.ExecuteNonQuery({}); });
        EXPECT_EQ(o.Kind, "TdsProtocolException") << o.Describe();
        EXPECT_TRUE(o.Failure.contains(QString::fromUtf8(k.Fault))) << o.Describe();
        EXPECT_TRUE(o.Unusable);
        EXPECT_FALSE(c->IsOpen());
    }
}

TEST_F(TdsClient, TheTimeOutAndTheStopTokenHoldWhileTheServerStreamsRows) {
    // Each row comes with a message this client takes a moment over, so the
    // server sends faster than the client reads and no read ever waits.
    Peer::Message note;
    note.Class = 0;
    note.Text = QStringLiteral("still going");
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stop token" : "time-out");
        auto& peer =
            StartPeer([note](const Peer::Request&) { return Peer::Reply().Stream(ManyRows(), Endless, note); });
        auto c = Open(peer.Port());
        c->SetInfoMessageHandler([](const SqlError&) { std::this_thread::sleep_for(1ms); });
        std::stop_source source;
        const Outcome o = RunCommand(*c, stop ? 0 : 1, stop ? &source : nullptr);
        EXPECT_EQ(o.Kind, stop ? "OperationCanceledException" : "SqlTimeoutException") << o.Describe();
        EXPECT_EQ(c->IsOpen(), !o.Unusable);
    }
}

TEST_F(TdsClient, ACancelOrTimeOutTheServerConfirmsInTimeKeepsTheConnection) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stop token" : "time-out");
        auto& peer = StartPeer([](const Peer::Request&) { return Peer::Reply().Stream(ManyRows(), Endless); });
        auto c = Open(peer.Port());
        std::stop_source source;
        const Outcome o = RunCommand(*c, stop ? 0 : 1, stop ? &source : nullptr);
        EXPECT_EQ(o.Kind, stop ? "OperationCanceledException" : "SqlTimeoutException") << o.Describe();
        EXPECT_FALSE(o.Unusable);
        EXPECT_EQ(peer.Attentions(), 1);
        ExpectUsable(*c, peer);
    }
}

TEST_F(TdsClient, ACancelStaysACancelAndATimeOutATimeOutWhenTheServerConfirmsTooLate) {
    struct Case {
        const char* Name;
        bool Stop;
        bool Streaming;
        const char* Kind;
    };
    const Case cases[] = {
        {"stop while the server is silent", true, false, "OperationCanceledException"},
        {"stop while rows arrive", true, true, "OperationCanceledException"},
        {"time-out while rows arrive", false, true, "SqlTimeoutException"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        auto options = PeerOptions();
        options.AttentionDelay = 30s;  // far beyond the client's grace
        auto& peer = StartPeer(
            [streaming = k.Streaming](const Peer::Request&) {
                return streaming ? Peer::Reply().Stream(ManyRows(), Endless) : Peer::Reply().Delay(Endless);
            },
            options);
        auto c = Open(peer.Port());
        std::stop_source source;
        const Outcome o = RunCommand(*c, k.Stop ? 0 : 1, k.Stop ? &source : nullptr);
        EXPECT_EQ(o.Kind, k.Kind) << o.Describe();
        EXPECT_TRUE(o.Unusable) << o.Describe();
        EXPECT_TRUE(o.Failure.contains(QStringLiteral("connection was closed"))) << o.Describe();
        EXPECT_FALSE(c->IsOpen());
    }
}

TEST_F(TdsClient, AFailedRollbackClosesTheConnectionAndSaysSo) {
    auto& peer = StartPeer([](const Peer::Request& r) {
        if (r.Kind == Peer::RequestKind::Transaction && r.Transaction == Peer::TransactionRequest::Rollback)
            return Peer::Reply().Error(3998, QStringLiteral("Uncommittable transaction is detected."));
        return Peer::Reply().Count(1);
    });
    auto c = Open(peer.Port());
    auto tx = c->BeginTransaction({});
    SqlCommand(*c, QStringLiteral("UPDATE t SET a = 1"), tx.get()).ExecuteNonQuery({});
    const Outcome o = OutcomeOf([&] { tx->Rollback(); });
    ASSERT_TRUE(o.Sql) << o.Describe();
    EXPECT_EQ(o.Sql->Number(), 3998);
    EXPECT_TRUE(o.Unusable);
    EXPECT_TRUE(o.Failure.contains(QStringLiteral("the connection was closed"))) << o.Describe();
    EXPECT_FALSE(c->IsOpen());
    EXPECT_FALSE(tx->IsActive());
    // Not "a transaction is already open": the connection says it is gone.
    const Outcome next = OutcomeOf([&] { c->BeginTransaction({}); });
    EXPECT_TRUE(next.Failure.contains(QStringLiteral("Open a new connection"))) << next.Describe();
}

TEST_F(TdsClient, AFailedCommitLeavesTheTransactionToBeRolledBack) {
    auto& peer = StartPeer([](const Peer::Request& r) {
        if (r.Kind == Peer::RequestKind::Transaction && r.Transaction == Peer::TransactionRequest::Commit)
            return Peer::Reply().Error(3902, QStringLiteral("The commit failed."));
        return Peer::Reply().Count(1);
    });
    auto c = Open(peer.Port());
    auto tx = c->BeginTransaction({});
    const Outcome o = OutcomeOf([&] { tx->Commit({}); });
    ASSERT_TRUE(o.Sql) << o.Describe();
    EXPECT_FALSE(o.Unusable);
    EXPECT_TRUE(tx->IsActive());
    EXPECT_NO_THROW(tx->Rollback());
    EXPECT_FALSE(tx->IsActive());
    ExpectUsable(*c, peer);
}

TEST_F(TdsClient, FailuresSayWhetherTheyCostTheConnection) {
    ByteWriter unknownToken;
    unknownToken.U8(0x01);
    struct Case {
        const char* Name;
        Peer::Reply Reply;
        bool Unusable;
    };
    const Case cases[] = {
        {"an error of severity 16", Peer::Reply().Error(547, QStringLiteral("Conflict.")), false},
        {"an error of severity 21", Peer::Reply().Error(596, QStringLiteral("Killed."), 21), true},
        {"a server that drops the connection", Peer::Reply().Count(1).Disconnect(), true},
        {"a token of no known type", Peer::Reply().Raw(Tokens(unknownToken)), true},
        {"a time-out the server confirms", Peer::Reply().Delay(Endless), false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        auto& peer = StartPeer([reply = k.Reply](const Peer::Request&) { return reply; });
        auto c = Open(peer.Port());
        SqlCommand cmd(*c, QStringLiteral("UPDATE t SET a = 1"));
        cmd.CommandTimeout = 1;
        const Outcome o = OutcomeOf([&] { cmd.ExecuteNonQuery({}); });
        EXPECT_NE(o.Kind, "no failure");
        EXPECT_EQ(o.Unusable, k.Unusable) << o.Describe();
        EXPECT_EQ(c->IsOpen(), !k.Unusable);
    }
}

TEST_F(TdsClient, BulkLoadsKeepTheirClosingDoneWholeInTheLastPacket) {
    BulkPeer shape;
    shape.Columns = {Col("b", Peer::SqlType::VarBinary, 200)};
    auto& peer = StartPeer(shape.Handler());
    auto c = Open(peer.Port());
    const size_t packet = size_t(c->PacketSize()), payload = packet - 8;
    // Rows of 111 bytes, then one row that makes the rows end `gap` bytes
    // before a packet boundary, for every gap the DONE does not fit in.
    for (size_t gap = 0; gap <= 14; ++gap) {
        SCOPED_TRACE(gap);
        peer.ClearLog();
        const size_t end = 2 * payload - gap;
        const std::vector<std::vector<RowValue>> data = VarbinaryRowsEndingAt(end);
        VectorRows rows({QStringLiteral("b")}, data);
        SqlBulkCopy bulk(*c, SqlBulkCopyOptions::KeepNulls, nullptr);
        bulk.DestinationTableName = QStringLiteral("#t");
        EXPECT_EQ(bulk.WriteToServer(rows, {}), int64_t(data.size()));
        std::vector<std::vector<RowValue>> received;
        int loads = 0;
        for (const auto& r : peer.Requests()) {
            if (r.Kind != Peer::RequestKind::BulkLoad)
                continue;
            ++loads;
            for (size_t i = 0; i + 1 < r.PacketLengths.size(); ++i)
                EXPECT_EQ(r.PacketLengths[i], packet) << "packet " << i << " is not full";
            EXPECT_GE(r.PacketLengths.back(), 8u + 13u) << "the DONE straddles two packets";
            received.insert(received.end(), r.BulkRows.begin(), r.BulkRows.end());
        }
        EXPECT_TRUE(received == data) << "rows lost or out of order";
        // Where the DONE cannot follow the rows, the last rows go in a second load.
        EXPECT_EQ(loads, gap >= 1 && gap <= 12 ? 2 : 1);
    }
    ExpectUsable(*c, peer);
}

namespace {

// A result set of one decimal(38,0) column whose row holds 2^100, beyond
// what a Decimal holds: read, it is a value overflow that keeps the reply.
QByteArray OverflowingDecimalRow() {
    ByteWriter w;
    w.U8(0x81);  // COLMETADATA: one nullable decimal(38,0) column
    w.U16(1);
    w.U32(0);
    w.U16(1);
    for (uint8_t b : {0x6A, 17, 38, 0})
        w.U8(b);
    w.BVarChar(u"d");
    w.U8(0xD1);  // ROW: 17 bytes, positive, 2^100
    w.U8(17);
    w.U8(1);
    for (int i = 0; i < 16; ++i)
        w.U8(i == 12 ? 0x10 : 0x00);
    return Tokens(w);
}

// A result set of one int column, its DONE, then a row of no result set.
QByteArray RowAfterItsResultSet() {
    ByteWriter w;
    WriteIntRow(w, 7);
    WriteDoneToken(w, 0xFD, 0x0011, 0xC1, 1);  // MORE | COUNT, a SELECT of one row
    w.U8(0xD1);
    w.I32(8);
    return Tokens(w);
}

}  // namespace

TEST_F(TdsClient, AFailureIsUnusableExactlyWhenItLeavesTheConnectionClosed) {
    using Call = std::function<void(SqlConnection&)>;
    const Call nonQuery = [](SqlConnection& c) { SqlCommand(c, QStringLiteral("UPDATE t")).ExecuteNonQuery({}); };
    const Call scalar = [](SqlConnection& c) { SqlCommand(c, QStringLiteral("SELECT d")).ExecuteScalar({}); };
    const Call nextResult = [](SqlConnection& c) {
        SqlCommand cmd(c, QStringLiteral("SELECT a"));
        auto reader = cmd.ExecuteReader({});
        while (reader->NextResult({})) {}
    };
    const Call begin = [](SqlConnection& c) { c.BeginTransaction({}); };
    ByteWriter unknown;
    unknown.U8(0x01);  // a token of no known type
    constexpr int64_t most = std::numeric_limits<int64_t>::max();
    struct Case {
        const char* Name;
        Peer::Reply Reply;  // to every request but a transaction's
        Peer::Reply Transaction;
        Call Run;
        const char* Kind;
        const char* Says;  // part of the failure's text
        bool Open;
    };
    const char* const sum = "row counts that add up beyond 2^63";
    const char* const overflow = "more digits than this program can hold";
    const Case cases[] = {
        {"row counts beyond 2^63, read by a command", Peer::Reply().Count(most).Count(1), Peer::Reply(), nonQuery,
         "TdsProtocolException", sum, false},
        {"row counts beyond 2^63, read by a reader", Peer::Reply().Count(most).Count(1), Peer::Reply(), nextResult,
         "TdsProtocolException", sum, false},
        {"row counts beyond 2^63 in a transaction's reply", Peer::Reply(),
         Peer::Reply().BeginTransaction().Count(most).Count(1), begin, "TdsProtocolException", sum, false},
        {"a transaction start without its descriptor", Peer::Reply(), Peer::Reply().CommitTransaction(), begin,
         "TdsProtocolException", "a transaction start without a transaction descriptor", false},
        {"a row outside a result set", Peer::Reply().Raw(RowAfterItsResultSet()), Peer::Reply(), nextResult,
         "TdsProtocolException", "a row outside a result set", false},
        {"a value too large, then the rest of the reply", Peer::Reply().Raw(OverflowingDecimalRow()), Peer::Reply(),
         scalar, "ValueOverflowException", overflow, true},
        {"a value too large, then a broken reply", Peer::Reply().Raw(OverflowingDecimalRow() + Tokens(unknown)),
         Peer::Reply(), scalar, "ValueOverflowException", overflow, false},
        {"an error of severity 16", Peer::Reply().Error(547, QStringLiteral("Conflict.")), Peer::Reply(), scalar,
         "SqlException", "Conflict.", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        auto& peer = StartPeer(
            [k](const Peer::Request& r) { return r.Kind == Peer::RequestKind::Transaction ? k.Transaction : k.Reply; });
        auto c = Open(peer.Port());
        const Outcome o = OutcomeOf([&] { k.Run(*c); });
        EXPECT_EQ(o.Kind, k.Kind) << o.Describe();
        EXPECT_TRUE(o.Failure.contains(QString::fromUtf8(k.Says))) << o.Describe();
        EXPECT_EQ(c->IsOpen(), k.Open) << o.Describe();
        EXPECT_EQ(o.Unusable, !c->IsOpen()) << o.Describe();
        if (c->IsOpen()) {  // and no reply left pending
            const Outcome next = OutcomeOf([&] { ExpectUsable(*c, peer); });
            EXPECT_EQ(next.Kind, "no failure") << next.Describe();
        }
    }
}

TEST_F(TdsClient, ALoginMessageThatNeverEndsIsRefusedLongBeforeTheTimeOut) {
    struct Case {
        const char* Name;
        Peer::EndlessMessage Where;
        const char* Fault;
    };
    const Case cases[] = {
        {"the pre-login reply", Peer::EndlessMessage::PreloginReply, "PRELOGIN reply longer than"},
        {"the TLS handshake", Peer::EndlessMessage::TlsHandshake, "TLS handshake message longer than"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        auto options = PeerOptions();
        options.Endless = k.Where;
        auto& peer = StartPeer({}, options);
        // The server streams 64 MB and then waits; without a limit on the
        // message the client would wait for the time-out.
        auto c = Connection(peer.Port(), QStringLiteral(";Connect Timeout=10"));
        const Outcome o = OutcomeOf([&] { c->Open({}); });
        EXPECT_EQ(o.Kind, "TdsProtocolException") << o.Describe();
        EXPECT_TRUE(o.Failure.contains(QString::fromUtf8(k.Fault))) << o.Describe();
        EXPECT_FALSE(c->IsOpen());
    }
}
