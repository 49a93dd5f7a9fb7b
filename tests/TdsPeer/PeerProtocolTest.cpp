// The peer's paths that FreeTDS's tools do not reach, driven by a bare
// client: attention, RPC parameters and output values, transaction-manager
// requests and server-side rollback, access tokens, routing, packet size,
// admission of logins and the end of served connections.

#include "tests/TdsPeer/RawClient.h"
#include "tests/support/tds-peer/TdsPeer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace Vantrel::Testing::TdsPeer {
namespace {

using namespace Vantrel::Platform;
using namespace Wire;

// The login that Start registers with the peer. LoggedIn presents it, as do the tests that call
// Login themselves.
const QString RawUser = QStringLiteral("raw_user");
const QString RawPassword = QStringLiteral("Raw-Pw-99");

// Token types as TokenIn::Type holds them. The enum is unscoped so that its values convert to the
// plain uint8_t that Find and the expected type lists take.
enum : uint8_t {
    Done = 0xFD,
    DoneProc = 0xFE,
    DoneInProc = 0xFF,
    EnvChange = 0xE3,
    ErrorToken = 0xAA,
    LoginAck = 0xAD,
    ReturnStatus = 0x79,
    ReturnValue = 0xAC,
    FedAuthInfo = 0xEE,
    FeatureExtAck = 0xAE,
    Row = 0xD1
};

// Precision and scale stay at the defaults of Column, so a caller that needs them, as for a
// decimal, sets them on the result.
Column Col(SqlType t, int length = 0) {
    Column c;
    c.Name = QStringLiteral("v");
    c.Type = t;
    c.Length = length;
    return c;
}

class PeerProtocolTest : public ::testing::Test {
protected:
    // Replaces o.Logins, so a test cannot register logins of its own through the options. It has
    // to run before LoggedIn or a RawClient, since both need the port of the started peer.
    void Start(Handler h, Options o = {}) {
        o.Logins = {{RawUser, RawPassword}};
        peer_ = std::make_unique<Peer>(o, std::move(h));
        peer_->Start();
    }
    // A refused login is recorded as a failure but does not stop the test: ASSERT macros return
    // void and cannot be used in a function that returns a value.
    std::unique_ptr<RawClient> LoggedIn(uint32_t packetSize = 4096) {
        auto c = std::make_unique<RawClient>(peer_->Port());
        RawClient::LoginOptions o{RawUser, RawPassword, packetSize};
        auto tokens = c->Login(o);
        EXPECT_NE(Find(tokens, LoginAck), nullptr);
        return c;
    }
    // Destroyed with the fixture, after the locals of the test body, so clients have closed their
    // sockets by the time the peer goes.
    std::unique_ptr<Peer> peer_;
};

ResultSet OneInt(int32_t v) {
    ResultSet rs;
    rs.Columns = {Col(SqlType::Int)};
    rs.Rows = {{v}};
    return rs;
}

TEST_F(PeerProtocolTest, AttentionDuringADelayEndsTheReplyWithDoneAttn) {
    // The handler picks the reply by the text of the batch: one starting with "waitfor" gets a row
    // on either side of a long delay, and the later "select 1" is answered at once.
    Start([](const Request& r) {
        if (!r.Sql.startsWith(QStringLiteral("waitfor")))
            return Reply().Rows(OneInt(3));
        // The delay is far longer than a test should run. If the attention did not cut it short,
        // ReadMessage below would block, and the row holding 2 would then turn up in the rest of
        // the reply.
        return Reply().Rows(OneInt(1)).Delay(std::chrono::minutes(5)).Rows(OneInt(2));
    });
    auto c = LoggedIn();
    c->Send(0x01, RawClient::Batch(QStringLiteral("waitfor delay '00:05'")));
    // Starts with bit 0 set, so the check below passes only if ReadPacket has stored a status
    // without the end-of-message bit.
    uint8_t status = 0xFF;
    QByteArray first = c->ReadPacket(&status);
    EXPECT_EQ(status & 1, 0) << "the rows before the delay come in a packet that does not end the message";
    // Decoding one packet alone works because it ends on a token boundary; Tokens keeps the column
    // list between calls, but not a half-read token.
    auto partial = c->Tokens(first);
    ASSERT_NE(Find(partial, Row), nullptr);
    EXPECT_EQ(Find(partial, Row)->Row, std::vector<RowValue>{int32_t(1)});

    // An attention is a bare header of type 6. Send still emits one packet for the empty payload.
    c->Send(0x06, {});
    // Takes up the same reply where ReadPacket left it, so it holds what followed the first row.
    auto rest = c->Tokens(c->ReadMessage());
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back().Type, Done);
    EXPECT_TRUE(rest.back().DoneStatus & 0x20) << "DONE carries the ATTN flag";
    EXPECT_EQ(Find(rest, Row), nullptr) << "nothing after the delay is sent";
    EXPECT_EQ(peer_->Attentions(), 1);

    // The connection goes on serving.
    c->Send(0x01, RawClient::Batch(QStringLiteral("select 1")));
    auto next = c->Tokens(c->ReadMessage());
    EXPECT_NE(Find(next, Row), nullptr);
}

TEST_F(PeerProtocolTest, RpcParametersAreDecodedAndOutputValuesReturned) {
    Start([](const Request& r) {
        Reply reply;
        if (r.Kind == RequestKind::Rpc)
            reply.Rows(OneInt(9)).ReturnStatus(3).OutputParameter(QStringLiteral("@out"), Col(SqlType::BigInt),
                                                                  int64_t(77));
        return reply;
    });
    auto c = LoggedIn();
    struct P {
        QString name;
        Column type;
        RowValue value;
        bool output;
    };
    // The list covers a max-length string, non-ASCII text, a decimal, a null and an output
    // parameter. The 10000 bytes of @d exceed the 4088 that Send puts in one packet, so the peer
    // also has to join a request from several packets.
    std::vector<P> params = {
        {QStringLiteral("@stmt"), Col(SqlType::NVarChar, Column::Max), QStringLiteral("select @a, @b where x = @c")},
        {QStringLiteral("@params"), Col(SqlType::NVarChar, 4000),
         QStringLiteral("@a int, @b nvarchar(20), @c decimal(10,2), @out bigint output")},
        {QStringLiteral("@a"), Col(SqlType::Int), int32_t(-5)},
        {QStringLiteral("@b"), Col(SqlType::NVarChar, 20), QStringLiteral("Zoë")},
        {QStringLiteral("@c"),
         [] {
             // Precision and scale match the decimal(10,2) declared in @params. The value below is
             // 1999 at scale 2, which is 19.99.
             Column d = Col(SqlType::Decimal);
             d.Precision = 10;
             d.Scale = 2;
             return d;
         }(),
         Decimal::FromParts(false, 1999, 0, 0, 2)},
        {QStringLiteral("@d"), Col(SqlType::VarBinary, Column::Max), QByteArray(10000, '\x11')},
        {QStringLiteral("@e"), Col(SqlType::DateTime2), DbNull{}},
        {QStringLiteral("@out"), Col(SqlType::BigInt), DbNull{}, true},
    };
    Writer w;
    w.Bytes(RawClient::AllHeaders(0));
    // 0xFFFF stands where the length of a procedure name would be and announces a numeric
    // procedure id instead.
    w.U16(0xFFFF);
    w.U16(10);  // sp_executesql
    // Option flags, none set. The parameters follow directly and run to the end of the message,
    // with no count in front.
    w.U16(0);
    for (const P& p : params) {
        w.BVarChar(p.name);
        // Bit 0 of the status byte marks a parameter passed by reference, which is how the peer
        // learns that @out is an output.
        w.U8(p.output ? 1 : 0);
        WriteTypeInfo(w, p.type, MetadataContext::Parameter);
        WriteValue(w, p.type, p.value);
    }
    c->Send(0x03, w.data);
    auto tokens = c->Tokens(c->ReadMessage());

    auto requests = peer_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const Request& r = requests[0];
    EXPECT_EQ(r.Kind, RequestKind::Rpc);
    EXPECT_EQ(r.Procedure, QStringLiteral("sp_executesql"));
    // The statement text is lifted out of @stmt, yet @stmt and @params also stay in Parameters, as
    // the size check below requires all eight.
    EXPECT_EQ(r.Sql, QStringLiteral("select @a, @b where x = @c"));
    ASSERT_EQ(r.Parameters.size(), params.size());
    // Compares what the peer decoded with what was sent. For @out that is the null sent in; the 77
    // exists only in the reply.
    for (size_t i = 0; i < params.size(); ++i) {
        EXPECT_EQ(r.Parameters[i].Name, params[i].name);
        EXPECT_EQ(r.Parameters[i].Value, params[i].value) << params[i].name.toStdString();
        EXPECT_EQ(r.Parameters[i].Output, params[i].output);
        EXPECT_EQ(r.Parameters[i].Type.Type, params[i].type.Type);
    }

    // Rows end with DONEINPROC; then the return status, the output value and DONEPROC.
    std::vector<uint8_t> types;
    for (const TokenIn& t : tokens)
        types.push_back(t.Type);
    EXPECT_EQ(types, (std::vector<uint8_t>{0x81, Row, DoneInProc, ReturnStatus, ReturnValue, DoneProc}));
    EXPECT_EQ(Find(tokens, ReturnStatus)->ReturnStatus, 3);
    EXPECT_EQ(Find(tokens, ReturnValue)->Text, QStringLiteral("@out"));
    EXPECT_EQ(Find(tokens, ReturnValue)->Row, std::vector<RowValue>{int64_t(77)});
    // Bit 0 says that more results follow, so it has to be clear on the last token.
    EXPECT_EQ(tokens.back().DoneStatus & 0x01, 0);
}

// Body of a transaction-manager request; the tests use type 5 to begin and 7 to commit. Begin puts
// the isolation level before the name, while the other branch puts the name before a flags byte.
// With an empty name both come out as two zero bytes.
QByteArray TmRequest(uint16_t type, uint64_t descriptor) {
    Writer w;
    w.Bytes(RawClient::AllHeaders(descriptor));
    w.U16(type);
    if (type == 5) {
        w.U8(0);  // isolation level unchanged
        w.BVarChar(QString());
    } else {
        w.BVarChar(QString());
        w.U8(0);
    }
    return w.data;
}

// Turns the eight bytes of an ENVCHANGE value into the number AllHeaders takes, so that a test can
// send back the descriptor the peer issued.
uint64_t Descriptor(const QByteArray& b) {
    Reader r(b);
    return r.U64();
}

TEST_F(PeerProtocolTest, TransactionRequestsCarryDescriptorsAndServerRollbackIsReported) {
    Start([](const Request& r) {
        if (r.Kind == RequestKind::Batch && r.Sql == QStringLiteral("fail"))
            return Reply()
                .Error(1205, QStringLiteral("Transaction was deadlocked and has been chosen as the deadlock victim."),
                       13)
                .RollbackTransaction();
        return Reply();
    });
    auto c = LoggedIn();
    c->Send(0x0E, TmRequest(5, 0));
    auto begun = c->Tokens(c->ReadMessage());
    const TokenIn* begin = Find(begun, EnvChange);
    ASSERT_NE(begin, nullptr);
    // Type 8 reports a begin and carries the descriptor as its new value. Types 9 (commit) and 10
    // (rollback), checked below, carry the ended transaction's descriptor as the old value.
    EXPECT_EQ(begin->EnvType, 8);
    ASSERT_EQ(begin->EnvNew.size(), 8);
    uint64_t d = Descriptor(begin->EnvNew);
    EXPECT_NE(d, 0u);

    c->Send(0x01, RawClient::Batch(QStringLiteral("update t set x = 1"), d));
    // The reply is not examined but must be drained, or the next ReadMessage would return it in
    // place of the commit's reply.
    c->ReadMessage();
    c->Send(0x0E, TmRequest(7, d));
    auto committed = c->Tokens(c->ReadMessage());
    const TokenIn* commit = Find(committed, EnvChange);
    ASSERT_NE(commit, nullptr);
    EXPECT_EQ(commit->EnvType, 9);
    EXPECT_EQ(Descriptor(commit->EnvOld), d);

    c->Send(0x0E, TmRequest(5, 0));
    // Find returns a pointer into the temporary vector, which lives until the end of this full
    // expression, so EnvNew has to be read within it.
    uint64_t d2 = Descriptor(Find(c->Tokens(c->ReadMessage()), EnvChange)->EnvNew);
    EXPECT_NE(d2, d);
    c->Send(0x01, RawClient::Batch(QStringLiteral("fail"), d2));
    auto failed = c->Tokens(c->ReadMessage());
    ASSERT_NE(Find(failed, ErrorToken), nullptr);
    EXPECT_EQ(Find(failed, ErrorToken)->Number, 1205);
    const TokenIn* rollback = Find(failed, EnvChange);
    ASSERT_NE(rollback, nullptr);
    EXPECT_EQ(rollback->EnvType, 10);
    EXPECT_EQ(Descriptor(rollback->EnvOld), d2);
    // Bit 1 of the DONE status is the error flag.
    EXPECT_TRUE(failed.back().DoneStatus & 0x02);

    auto requests = peer_->Requests();
    // Begin, update, commit, begin and "fail", in the order sent: transaction-manager requests are
    // recorded alongside batches.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].Transaction, TransactionRequest::Begin);
    EXPECT_EQ(requests[1].TransactionDescriptor, d);
    EXPECT_EQ(requests[2].Transaction, TransactionRequest::Commit);
    EXPECT_EQ(requests[2].TransactionDescriptor, d);
}

// One way of presenting an access token. Library 1 puts it in the login packet; 2 sends it in a
// message of its own once the peer has answered with FEDAUTHINFO. Name becomes the suffix of the
// test name, so it must be unique and hold only letters, digits or underscores.
struct TokenCase {
    const char* Name;
    int Library;
    QString Token;
    bool Accepted;
};

class PeerFedAuthTest : public PeerProtocolTest, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(PeerFedAuthTest, AccessTokenIsCheckedAfterFedAuthInfo) {
    const TokenCase& tc = GetParam();
    Options o;
    o.FedAuth = FedAuthOptions{QStringLiteral("good-token"), QStringLiteral("https://sts.example.test/tenant"),
                               QStringLiteral("https://db.example.test/")};
    Start([](const Request&) { return Reply(); }, o);
    RawClient c(peer_->Port());
    c.Prelogin(true);
    RawClient::LoginOptions lo;
    lo.FedAuthLibrary = tc.Library;
    lo.Token = tc.Token;
    c.Send(0x10, RawClient::Login7(lo));
    auto tokens = c.Tokens(c.ReadMessage());
    // With library 2 the first reply is not the verdict. The block answers it and replaces tokens,
    // so the checks after it serve both libraries.
    if (tc.Library == 2) {
        const TokenIn* info = Find(tokens, FedAuthInfo);
        ASSERT_NE(info, nullptr);
        Reader r(info->Body);
        // The body is a count, then nine bytes per entry: id, length and offset. Offsets run from
        // the start of the body, count included, so with two entries the texts can start at 4 + 2
        // * 9 = 22 at the earliest.
        ASSERT_EQ(r.U32(), 2u);
        QStringList texts;
        for (int i = 0; i < 2; ++i) {
            uint8_t id = r.U8();
            uint32_t len = r.U32();
            uint32_t off = r.U32();
            EXPECT_EQ(id, i + 1);
            texts << FromUtf16(info->Body.mid(off, len));
        }
        EXPECT_EQ(texts, QStringList({"https://sts.example.test/tenant", "https://db.example.test/"}));
        Writer t;
        QByteArray token = ToUtf16(tc.Token);
        // The outer length leaves itself out but covers the inner one. "good-token" is 20 bytes in
        // UTF-16, so the two lengths are 24 and 20.
        t.U32(uint32_t(4 + token.size()));
        t.U32(uint32_t(token.size()));
        t.Bytes(token);
        c.Send(0x08, t.data);
        tokens = c.Tokens(c.ReadMessage());
    }
    if (tc.Accepted) {
        EXPECT_NE(Find(tokens, LoginAck), nullptr);
        ASSERT_NE(Find(tokens, FeatureExtAck), nullptr);
        // Tokens keeps just the ids of acknowledged features, so this says that feature 2,
        // federated authentication, was the only one.
        EXPECT_EQ(Find(tokens, FeatureExtAck)->Body, QByteArray("\x02", 1));
    } else {
        ASSERT_NE(Find(tokens, ErrorToken), nullptr);
        EXPECT_EQ(Find(tokens, ErrorToken)->Number, 18456);
        EXPECT_EQ(Find(tokens, LoginAck), nullptr);
    }
    // A refused login is recorded too, which is why one entry is expected in all four cases.
    auto logins = peer_->Logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].Authentication, AuthenticationKind::AccessToken);
    EXPECT_EQ(logins[0].Accepted, tc.Accepted);
    EXPECT_EQ(logins[0].FedAuthLibrary, tc.Library);
}

INSTANTIATE_TEST_SUITE_P(Tokens, PeerFedAuthTest,
                         ::testing::Values(TokenCase{"MsalGood", 2, "good-token", true},
                                           TokenCase{"MsalWrong", 2, "bad-token", false},
                                           TokenCase{"InLoginGood", 1, "good-token", true},
                                           TokenCase{"InLoginWrong", 1, "", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PeerProtocolTest, RoutingFollowsTheLoginAck) {
    Start([](const Request&) { return Reply(); }, {.Routing = Route{QStringLiteral("replica.example.test"), 11433}});
    RawClient c(peer_->Port());
    auto tokens = c.Login({RawUser, RawPassword});
    ASSERT_NE(Find(tokens, LoginAck), nullptr);
    const TokenIn* route = nullptr;
    // Find matches on the token type alone, and a login reply can hold several ENVCHANGE tokens,
    // so the routing one (type 20) is picked by its EnvType.
    for (const TokenIn& t : tokens)
        if (t.Type == EnvChange && t.EnvType == 20)
            route = &t;
    ASSERT_NE(route, nullptr);
    Reader r(route->EnvNew);
    EXPECT_EQ(r.U8(), 0);  // TCP
    EXPECT_EQ(r.U16(), 11433);
    EXPECT_EQ(r.UsVarChar(), QStringLiteral("replica.example.test"));
}

TEST_F(PeerProtocolTest, TheAdmissionHookRefusesALoginAndServedConnectionsReportTheirEnd) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> ended;
    Options o;
    // Returning nothing admits the login; a returned message refuses it and reaches the client as
    // the error. Connections are numbered from 1, so the client that connects first is the one let
    // in.
    o.Admit = [](const LoginRecord& login) -> std::optional<Message> {
        if (login.Connection == 1)
            return std::nullopt;
        Message refusal;
        refusal.Number = 4060;
        refusal.Class = 11;
        refusal.Text = QStringLiteral("Cannot open database \"Payroll\" requested by the login. The login failed.");
        return refusal;
    };
    o.ConnectionEnded = [&](int connection) {
        {
            // The callback can run on a thread other than the test's, so ended is guarded. The
            // inner scope frees the mutex before the notify, so a woken waiter need not block on
            // it.
            std::lock_guard lock(mutex);
            ended.push_back(connection);
        }
        changed.notify_all();
    };
    Start([](const Request&) { return Reply(); }, o);
    // Has to connect before the refused client, because the hook admits connection 1 alone.
    auto admitted = LoggedIn();
    {
        // Closed at the end of this block, while the admitted client is still connected, so a
        // mistaken report for connection 2 has a chance to show up in ended.
        RawClient refused(peer_->Port());
        auto tokens = refused.Login({RawUser, RawPassword});
        EXPECT_EQ(Find(tokens, LoginAck), nullptr);
        ASSERT_NE(Find(tokens, ErrorToken), nullptr);
        EXPECT_EQ(Find(tokens, ErrorToken)->Number, 4060);
    }
    const auto logins = peer_->Logins();
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_TRUE(logins[0].Accepted);
    EXPECT_FALSE(logins[1].Accepted);

    admitted.reset();  // the client goes away
    std::unique_lock lock(mutex);
    // The predicate is tested before waiting, so a callback that ran before this line is not
    // missed. The time limit turns a lost report into a failure instead of a hang.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return !ended.empty(); }));
    EXPECT_EQ(ended, std::vector<int>{1}) << "only the admitted connection was served";
}

TEST_F(PeerProtocolTest, GrantedPacketSizeBoundsEveryReplyPacket) {
    ResultSet big;
    big.Columns = {Col(SqlType::NVarChar, 4000)};
    // Each row is 3000 characters or 6000 bytes, about 120000 bytes in all, enough to fill many
    // packets of 8000.
    for (int i = 0; i < 20; ++i)
        big.Rows.push_back({QString(3000, QLatin1Char('a' + i))});
    Start([big](const Request&) { return Reply().Rows(big); });
    RawClient c(peer_->Port());
    // Only the replies grow to 8000; Send keeps cutting requests at 4096.
    auto tokens = c.Login({RawUser, RawPassword, 8000});
    const TokenIn* size = nullptr;
    for (const TokenIn& t : tokens)
        if (t.Type == EnvChange && t.EnvType == 4)
            size = &t;
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->EnvNew, QByteArray("8000"));
    c.Send(0x01, RawClient::Batch(QStringLiteral("select big")));
    // ReadMessage only ever raises this value, so it must start at zero. It counts the 8-byte
    // header, hence exactly 8000 below for a full packet.
    size_t largest = 0;
    auto rows = c.Tokens(c.ReadMessage(&largest));
    EXPECT_EQ(largest, 8000u);
    int count = 0;
    for (const TokenIn& t : rows)
        count += t.Type == Row;
    EXPECT_EQ(count, 20);
}

TEST_F(PeerProtocolTest, ScriptedValueOfTheWrongTypeBecomesAnError) {
    Start([](const Request&) {
        ResultSet rs;
        rs.Columns = {Col(SqlType::Int)};
        // A string in an Int column cannot be encoded. The mistake in the script has to reach the
        // client as error 50000 with the error flag on the closing DONE, not as a broken reply.
        rs.Rows = {{QStringLiteral("not a number")}};
        return Reply().Rows(rs);
    });
    auto c = LoggedIn();
    c->Send(0x01, RawClient::Batch(QStringLiteral("select 1")));
    auto tokens = c->Tokens(c->ReadMessage());
    ASSERT_NE(Find(tokens, ErrorToken), nullptr);
    EXPECT_EQ(Find(tokens, ErrorToken)->Number, 50000);
    EXPECT_TRUE(tokens.back().DoneStatus & 0x02);
}

}  // namespace
}  // namespace Vantrel::Testing::TdsPeer
