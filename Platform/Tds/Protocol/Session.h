#pragma once
// The connection's protocol engine. It signs in (LoginExchange), sends
// requests as messages, reads the tokens of their replies with the pure
// parsers (Tokens, RowReader) and applies them: environment changes, server
// messages, the transaction descriptor, the end of the reply. When the caller
// stops or the time limit passes it cancels the reply with an attention and
// waits a short grace for the server's confirmation, whatever the server
// sends meanwhile. Used by SqlConnection, SqlCommand, SqlDataReader,
// SqlTransaction and SqlBulkCopy; not meant to be used directly.

#include "Platform/Tds/ConnectionString.h"
#include "Platform/Tds/Credential.h"
#include "Platform/Tds/Protocol/LoginExchange.h"
#include "Platform/Tds/Protocol/MessageWriter.h"
#include "Platform/Tds/Protocol/PacketChannel.h"
#include "Platform/Tds/Protocol/ServerAddress.h"
#include "Platform/Tds/Protocol/TextCodec.h"
#include "Platform/Tds/Protocol/TokenReader.h"
#include "Platform/Tds/Protocol/Tokens.h"
#include "Platform/Tds/SqlErrors.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace Vantrel::Platform::Tds {

class Session {
public:
    enum class Token { Metadata, Row, Done, ReturnValue, ReturnStatus, End };

    Session(SqlConnectionStringBuilder settings, std::optional<SqlCredential> credential,
            AccessTokenCallback tokenCallback, QString extraCaFile);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void Open(std::stop_token stop);
    void Close();
    bool IsOpen() const { return open_ && !broken_; }
    bool IsBroken() const { return broken_; }
    // Closes the connection after a failure that leaves it unusable.
    void Break();

    const SqlConnectionStringBuilder& Settings() const { return settings_; }
    const QString& ServerVersion() const { return serverVersion_; }
    const QString& Database() const { return database_; }
    const Tds::Collation& DefaultCollation() const { return collation_; }
    int PacketSize() const { return int(channel_.PacketSize()); }
    uint64_t TransactionDescriptor() const { return transaction_; }
    TextCodecs& Codecs() { return codecs_; }
    std::function<void(const SqlError&)> InfoMessage;

    // ---- requests --------------------------------------------------------
    // Starts a request: checks that no reply is pending, sets the time limit
    // (seconds, 0 none) and the stop token, and returns a writer for the
    // message. ALL_HEADERS is written first for the types that carry it.
    MessageWriter BeginRequest(PacketType type, int timeoutSeconds, std::stop_token stop);
    // A fresh time limit, at the start of each public call that waits for the server.
    void SetLimit(int timeoutSeconds, std::stop_token stop);
    // Marks the request as sent; the reply is read with Next().
    void RequestSent();
    // For a message whose sending was abandoned: tells the server to drop it
    // and waits for its acknowledgement. Throws nothing; when the server does
    // not answer, the connection is closed.
    void AbandonRequest(MessageWriter& writer);

    // ---- replies ---------------------------------------------------------
    // The next token the caller sees; End once the reply is complete. A reply
    // that ends without its final DONE is a protocol error. A failure that
    // leaves the connection unusable closes it.
    Token Next();
    bool ReplyPending() const { return replyPending_; }
    const Columns& CurrentColumns() const { return tokens_.CurrentColumns(); }
    std::vector<RowValue>& CurrentRow() { return tokens_.Row(); }
    const DoneToken& LastDone() const { return done_; }
    // The sums of the row counts of the reply's DONE tokens read so far: of
    // all of them, and of those that are not a SELECT's (rows changed); -1
    // when none carried a count. Sums beyond 2^63 are protocol errors.
    int64_t RowCount() const { return rowCount_; }
    int64_t RowsChanged() const { return rowsChanged_; }
    int32_t LastReturnStatus() const { return returnStatus_; }
    bool HasErrors() const { return !errors_.empty(); }
    std::vector<SqlError> TakeErrors() { return std::exchange(errors_, {}); }
    // SqlException with the reply's errors; it leaves the connection unusable
    // when an error closed it.
    [[noreturn]] void ThrowErrors();
    // Throws OperationCanceledException after cancelling the pending reply
    // when the stop token asks to stop.
    void CheckStop(const std::stop_token& stop);
    // Reads the rest of the reply, dropping rows and keeping errors.
    void DrainReply();
    // Reads the rest of the reply; throws SqlException when it held errors.
    // Returns the sum of the row counts of its DONE tokens (-1 when none).
    int64_t FinishReply();
    // Skips rows when true (a reader being closed).
    bool SkipRows = false;

    // ---- failures --------------------------------------------------------
    // What a failure leaving one of the client's public calls costs the
    // connection is settled here, in one place. A failure that says the
    // connection cannot go on (a protocol fault, wherever it was found)
    // closes it, and so does a reply the call leaves pending with no reader
    // to read it (`orphaned`); then the failure's LeavesConnectionUnusable()
    // is set from the connection's state. `failure` is null for a failure of
    // another kind. Throws nothing.
    void Settle(VantrelException* failure, bool orphaned) noexcept;
    // Runs one public call, settling any failure that leaves it;
    // `orphaned()` tells, once the call has failed, whether it leaves a reply
    // pending that nothing will read.
    template <typename Call, typename Orphaned>
    decltype(auto) Guard(Call&& call, Orphaned&& orphaned) {
        try {
            return std::forward<Call>(call)();
        } catch (VantrelException& e) {
            Settle(&e, orphaned());
            throw;
        } catch (...) {
            Settle(nullptr, orphaned());
            throw;
        }
    }
    // The same for a call that leaves no reader open: the reply of a request
    // it sent is orphaned when still pending. A reply pending from before
    // (an open reader's) is not the call's.
    template <typename Call>
    decltype(auto) Guard(Call&& call) {
        const uint64_t before = replyNumber_;
        return Guard(std::forward<Call>(call), [this, before] { return replyPending_ && replyNumber_ != before; });
    }
    // Numbers the requests sent; a reader knows its reply by it.
    uint64_t ReplyNumber() const { return replyNumber_; }

private:
    friend class LoginExchange;
    enum class Phase { Closed, Login, Ready };

    void OpenAt(const ServerAddress& address, std::stop_token stop);
    uint16_t BrowserPort(const ServerAddress& address);
    void OnInterrupted(WaitResult reason, PacketChannel::Direction direction);
    [[noreturn]] void ThrowInterrupted(WaitResult reason);
    [[noreturn]] void ThrowUnconfirmedCancel();
    void ResetReplyState();

    // attention
    void SendAttention(WaitResult reason);
    [[noreturn]] void DrainAttention();
    [[noreturn]] void FinishAttention();

    // tokens
    // Reads one token; true when it is one the caller sees (`out`), false
    // when it was applied here (ENVCHANGE, INFO, ERROR...).
    bool ReadOneToken(Token& out);
    // Applies a token; the kind the caller sees, or nullopt.
    std::optional<Token> Apply(ParsedToken& token);
    void EndReply();
    void ApplyDone(const DoneToken& done);
    void ApplyServerMessage(SqlError message, bool errorToken);
    void ApplyEnvChange(const EnvChange& change);
    void ApplyLoginAck(const LoginAck& ack);
    void ApplyFeatureExtAck(const std::vector<uint8_t>& features);

    SqlConnectionStringBuilder settings_;
    std::optional<SqlCredential> credential_;
    AccessTokenCallback tokenCallback_;
    QString extraCaFile_;

    PacketChannel channel_;
    Phase phase_ = Phase::Closed;
    bool open_ = false;
    bool broken_ = false;
    int timeoutSeconds_ = 0;

    bool replyPending_ = false;
    uint64_t replyNumber_ = 0;
    bool replyStarted_ = false;
    bool replyEnded_ = false;     // the last token read was a DONE without MORE
    bool lastTokenDone_ = false;  // the last token read was a DONE of any kind
    bool attentionSent_ = false;
    WaitResult attentionReason_ = WaitResult::Ready;

    DoneToken done_;
    int64_t rowCount_ = -1;
    int64_t rowsChanged_ = -1;
    int32_t returnStatus_ = 0;
    std::vector<SqlError> errors_;
    bool fatal_ = false;           // the reply holds an error that ends the connection
    bool errorTokenSeen_ = false;  // the reply held an ERROR token (of any severity)

    TextCodecs codecs_;
    TokenReader tokens_{codecs_};
    Tds::Collation collation_ = Tds::Collation::Default();
    QString serverVersion_;
    QString database_;
    uint64_t transaction_ = 0;
    LoginReply login_;
};

}  // namespace Vantrel::Platform::Tds
