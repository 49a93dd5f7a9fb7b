// How the client's session copes with replies a broken or hostile server
// sends and with failures that cost the connection, against the loopback peer.

#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/SqlBulkCopy.h"
#include "Platform/Tds/SqlCommand.h"
#include "Platform/Tds/SqlConnection.h"
#include "tests/Tds/TdsPeerFixture.h"

#include <gtest/gtest.h>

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
    rows.U8(0x81);  // COLMETADATA: one int column
    rows.U16(1);
    rows.U32(0);
    rows.U16(1);
    rows.U8(0x38);
    rows.BVarChar(u"a");
    rows.U8(0xD1);  // ROW
    rows.I32(7);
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
