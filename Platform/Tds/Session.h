#pragma once
// The connection's protocol engine: socket, TLS inside PRELOGIN, packets,
// login, the token stream of replies, attention. Used by SqlConnection,
// SqlCommand, SqlDataReader, SqlTransaction and SqlBulkCopy; not meant to be
// used directly.

#include "Platform/Tds/Collation.h"
#include "Platform/Tds/ConnectionString.h"
#include "Platform/Tds/Credential.h"
#include "Platform/Tds/Socket.h"
#include "Platform/Tds/SqlErrors.h"
#include "Platform/Tds/TypeInfo.h"
#include "Platform/Tds/Wire.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct bio_st BIO;

namespace Vantrel::Platform::Tds {

// Severities of server messages: up to InfoClass information, from
// FatalClass errors after which the server closes the connection.
constexpr int InfoClass = 10, FatalClass = 20;

namespace DoneStatus {
constexpr uint16_t More = 0x01, Error = 0x02, InTransaction = 0x04, Count = 0x10, Attention = 0x20, ServerError = 0x100;
}

struct DoneToken {
    uint8_t Kind = 0xFD;
    uint16_t Status = 0;
    uint16_t Command = 0;
    uint64_t RowCount = 0;
    bool HasCount() const { return Status & DoneStatus::Count; }
};

using Columns = std::shared_ptr<const std::vector<ColumnMetadata>>;

class Session;

// Writes one client message as packets of the session's size. Full packets
// are sent only once more data follows, so the last packet always carries
// data and the end-of-message flag, whatever the message's length.
class MessageWriter {
public:
    MessageWriter(Session& session, uint8_t type);
    void Append(const uint8_t* data, size_t size);
    void Append(const std::vector<uint8_t>& bytes) { Append(bytes.data(), bytes.size()); }
    // Sends the last packet; `ignore` asks the server to drop the message.
    void Finish(bool ignore = false);
    // Overwrites the buffered packets (used for messages holding secrets).
    void WipeBuffer();

private:
    void Flush(bool last, bool ignore);
    Session& session_;
    uint8_t type_;
    uint8_t packetId_ = 1;
    std::vector<uint8_t> packet_;
    size_t capacity_;
};

class Session : private ByteSource {
public:
    enum class Token { Metadata, Row, Done, ReturnValue, ReturnStatus, End };

    Session(SqlConnectionStringBuilder settings, std::optional<SqlCredential> credential,
            AccessTokenCallback tokenCallback, QString extraCaFile);
    ~Session() override;

    void Open(std::stop_token stop);
    void Close();
    bool IsOpen() const { return open_ && !broken_; }
    bool IsBroken() const { return broken_; }

    const SqlConnectionStringBuilder& Settings() const { return settings_; }
    const QString& ServerVersion() const { return serverVersion_; }
    const QString& Database() const { return database_; }
    const Tds::Collation& DefaultCollation() const { return collation_; }
    int PacketSize() const { return int(packetSize_); }
    uint64_t TransactionDescriptor() const { return transaction_; }
    TextCodecs& Codecs() { return codecs_; }
    std::function<void(const SqlError&)> InfoMessage;

    // ---- requests --------------------------------------------------------
    // Starts a request: checks that no reply is pending, sets the time limit
    // (seconds, 0 none) and the stop token for everything until the next
    // SetLimit, and returns a writer for the message. ALL_HEADERS is written
    // first for the types that carry it.
    MessageWriter BeginRequest(uint8_t type, int timeoutSeconds, std::stop_token stop);
    // Called at the start of each public call that waits for the server.
    void SetLimit(int timeoutSeconds, std::stop_token stop);
    // Marks the request as sent; the reply is read with Next().
    void RequestSent();
    // For a message whose sending was abandoned: tells the server to drop it
    // and waits for its acknowledgement. Throws nothing; when the server does
    // not answer, the connection is closed.
    void AbandonRequest(MessageWriter& writer, WaitResult reason);

    // ---- replies ---------------------------------------------------------
    Token Next();
    bool ReplyPending() const { return replyPending_; }
    const Columns& CurrentColumns() const { return columns_; }
    std::vector<RowValue>& CurrentRow() { return row_; }
    const DoneToken& LastDone() const { return done_; }
    int32_t LastReturnStatus() const { return returnStatus_; }
    bool HasErrors() const { return !errors_.empty(); }
    std::vector<SqlError> TakeErrors() { return std::exchange(errors_, {}); }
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

private:
    friend class MessageWriter;
    enum class Phase { Closed, Login, Ready };

    void OpenOnce(const QString& host, uint16_t port, const QString& serverName, std::stop_token stop);
    void Handshake(const QString& host);
    void Login(const QString& serverName, const QString& host, uint16_t port, std::stop_token stop);
    void Break();
    [[noreturn]] void ThrowInterrupted(WaitResult reason, bool login);

    // transport
    size_t RawRead(uint8_t* buffer, size_t size);
    void RawWrite(const uint8_t* data, size_t size);
    size_t TransportRead(uint8_t* buffer, size_t size);
    void TransportWrite(const uint8_t* data, size_t size);
    void TransportReadExact(uint8_t* buffer, size_t size);
    void FlushTlsOutput(bool wrapInPrelogin);
    void SendPacket(const uint8_t* packet, size_t size);
    void SendAttention(WaitResult reason);
    [[noreturn]] void DrainAttention();
    [[noreturn]] void FinishAttention();

    // packets
    void ReadPacket();
    void Refill() override;
    bool AtMessageEnd() const { return ChunkEmpty() && inEom_; }
    std::vector<uint8_t> ReadWholeMessage();  // PRELOGIN replies

    // tokens
    // Reads one token; true when it is one the caller sees (`out`), false
    // when it was handled here (ENVCHANGE, INFO, ERROR...).
    bool ReadOneToken(Token& out);
    void ReadRow(bool nullBitmap);
    void ReadEnvChange();
    void ReadMessageToken(bool error);
    void ReadLoginAck();

    SqlConnectionStringBuilder settings_;
    std::optional<SqlCredential> credential_;
    AccessTokenCallback tokenCallback_;
    QString extraCaFile_;

    Socket socket_;
    SSL_CTX* sslContext_ = nullptr;
    SSL* ssl_ = nullptr;
    BIO* sslIn_ = nullptr;   // network -> TLS
    BIO* sslOut_ = nullptr;  // TLS -> network
    bool tlsActive_ = false;

    Phase phase_ = Phase::Closed;
    bool open_ = false;
    bool broken_ = false;
    WaitLimit limit_;
    int timeoutSeconds_ = 0;

    uint32_t packetSize_ = 4096;
    std::vector<uint8_t> inPacket_;
    bool inEom_ = true;

    bool replyPending_ = false;
    bool replyStarted_ = false;
    bool attentionSent_ = false;
    WaitResult attentionReason_ = WaitResult::Ready;

    Columns columns_;
    std::vector<RowValue> row_;
    DoneToken done_;
    int32_t returnStatus_ = 0;
    std::vector<SqlError> errors_;
    bool fatal_ = false;           // the reply holds an error that ends the connection
    bool errorTokenSeen_ = false;  // the reply held an ERROR token (of any severity)

    TextCodecs codecs_;
    Tds::Collation collation_ = Tds::Collation::Default();
    QString serverVersion_;
    QString database_;
    uint64_t transaction_ = 0;

    // login state
    bool loginAck_ = false;
    std::optional<std::pair<QString, uint16_t>> routing_;
    QString stsUrl_, spn_;
    bool fedAuthInfo_ = false;
    bool fedAuthRequested_ = false;
    bool preloginFedAuthRequired_ = false;
    QByteArray preloginNonce_;
    QByteArray sspiToken_;
    bool sspiReceived_ = false;
};

}  // namespace Vantrel::Platform::Tds
