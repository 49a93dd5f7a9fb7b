#pragma once
// A loopback SQL Server for tests: it speaks TDS 7.4 on 127.0.0.1, answers
// PRELOGIN and LOGIN7 (SQL login, access token through FEDAUTH, Kerberos
// through GSSAPI), encrypts with TLS when given a certificate, and hands every
// SQL batch, RPC, bulk load and transaction-manager request to a handler that
// returns a scripted reply. Everything clients send is recorded.
//
// TLS: the handshake travels in PRELOGIN packets, then TLS runs directly on
// the socket (TLS 1.2, as SQL Server does for TDS 7.x). A client that asks
// for encryption "off" gets the login alone encrypted, unless the peer
// requires encryption. VANTREL_TDS_PEER_TRACE=1 prints each received packet
// header (never contents) to standard error.
//
// Typical use:
//   TdsPeer::Options options;
//   options.Logins = {{"sa", "Secret-1"}};
//   TdsPeer::Peer peer(options, [](const TdsPeer::Request& r) {
//       return TdsPeer::Reply().Rows(...);
//   });
//   peer.Start();                       // 127.0.0.1:peer.Port()
//
// The handler runs on the connection's thread (one thread per connection);
// it must be thread-safe when several connections are open.

#include "Platform/Types/RowValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace Vantrel::Testing::TdsPeer {

using Platform::RowValue;

// Column types a table can hold, as the peer puts them on the wire.
enum class SqlType {
    TinyInt,
    SmallInt,
    Int,
    BigInt,
    Bit,
    Decimal,
    Numeric,
    Money,
    SmallMoney,
    Float,
    Real,
    Date,
    Time,
    DateTime,
    DateTime2,
    SmallDateTime,
    DateTimeOffset,
    Char,
    VarChar,
    Text,
    NChar,
    NVarChar,
    NText,
    Binary,
    VarBinary,
    Image,
    UniqueIdentifier,
    Xml,
    SqlVariant,
    RowVersion,
};

// One column of a result set, an RPC parameter's declared type or a bulk-load
// column. Values for a column are RowValues:
//   tinyint uint8_t, smallint int16_t, int int32_t, bigint int64_t, bit bool,
//   decimal/numeric/money/smallmoney Decimal, float double, real float,
//   date/datetime/datetime2/smalldatetime DateTime, time TimeSpan,
//   datetimeoffset DateTimeOffset, char/varchar/text/nchar/nvarchar/ntext/xml
//   QString, binary/varbinary/image/rowversion QByteArray, uniqueidentifier
//   Guid, sql_variant any of these (the variant's base type follows the
//   alternative), NULL DbNull (absent is sent as NULL too).
// When the peer decodes values sent by a client it produces the same
// alternatives.
struct Column {
    static constexpr int Max = -1;

    QString Name;
    SqlType Type = SqlType::Int;
    // Characters for char/varchar/nchar/nvarchar, bytes for binary/varbinary;
    // Max for the (max) types, which travel as partially length-prefixed data.
    // Ignored for fixed-size types and text/ntext/image/xml/sql_variant.
    int Length = 0;
    int Precision = 18;  // decimal/numeric: 1..38
    // decimal/numeric: 0..Precision (values are rounded half away from zero
    // to it); time/datetime2/datetimeoffset: fraction digits 0..7 (finer
    // fractions are cut).
    int Scale = 0;
    // char/varchar/text: 1252 (collation SQL_Latin1_General_CP1_CI_AS, sent
    // with its sort id) or 932 (Japanese_CI_AS, sent by LCID only).
    int CodePage = 1252;
    // sql_variant: the base type its text values travel as: NVarChar, NChar,
    // VarChar or Char (the 8-bit ones in CodePage). The maximum length the
    // variant gives is the value's own length.
    SqlType VariantText = SqlType::NVarChar;
    // Non-nullable int/bit/float/real/money/smallmoney/datetime/smalldatetime
    // columns use the fixed-length type codes; all others the nullable forms.
    bool Nullable = true;
    bool Identity = false;

    friend bool operator==(const Column&, const Column&) = default;
};

// A column of the given name, type, length (see Column::Length) and nullability.
Column ColumnOf(QString name, SqlType type, int length = 0, bool nullable = true);

struct ResultSet {
    std::vector<Column> Columns;
    std::vector<std::vector<RowValue>> Rows;
    // Rows holding a NULL are sent as NBCROW (null bitmap) when true, as ROW
    // otherwise.
    bool NullBitmapRows = true;
};

// An ERROR or INFO token.
struct Message {
    int32_t Number = 0;
    uint8_t State = 1;
    uint8_t Class = 16;  // severity; 0..10 for information
    QString Text;
    QString Procedure;
    int32_t Line = 1;
};

// Steps of a reply, sent in order.
struct ErrorStep {
    Message Error;
};
struct InfoStep {
    Message Info;
};
struct CountStep {  // DONE (DONEINPROC inside an RPC) with a row count
    int64_t Rows = 0;
};
struct DelayStep {  // everything before it is flushed; an ATTENTION ends the reply
    std::chrono::milliseconds Duration{0};
};
enum class TransactionStep { Begin, Commit, Rollback };  // ENVCHANGE 8 / 9 / 10
struct ReturnStatusStep {
    int32_t Value = 0;
};
struct OutputParameterStep {  // RETURNVALUE token
    QString Name;             // "@name"
    Column Type;
    RowValue Value;
};
struct StreamStep {  // the rows sent over and over until an ATTENTION or the time is up
    ResultSet Rows;
    std::chrono::milliseconds Longest{0};
    std::optional<Message> Info;  // an INFO token before every row when set
};
struct DisconnectStep {};  // the peer closes the connection without a word
struct RawStep {           // token bytes sent as they are (for tokens no other step makes)
    QByteArray Tokens;
};

// A result set encoded once, its rows kept as the tokens that carry them, so
// that replies can send any run of its rows without encoding or copying them
// again (large result sets for benchmarks). Immutable once shared.
class EncodedRows {
public:
    // Rows holding a NULL are NBCROW tokens when `nullBitmapRows` is true (see ResultSet).
    explicit EncodedRows(std::vector<Column> columns, bool nullBitmapRows = true);
    // Encodes every row of `set`; std::invalid_argument when a value does not fit its column.
    static std::shared_ptr<const EncodedRows> Of(const ResultSet& set);

    // Appends one row; std::invalid_argument when a value does not fit its column.
    void Add(const std::vector<RowValue>& row);
    size_t RowCount() const { return ends_.size(); }
    const std::vector<Column>& Columns() const { return columns_; }
    // The COLMETADATA token.
    const QByteArray& Metadata() const { return metadata_; }
    // The tokens of rows [first, first + count), which must lie within the set.
    QByteArrayView Tokens(size_t first, size_t count) const;

private:
    std::vector<Column> columns_;
    bool nullBitmapRows_;
    QByteArray metadata_;
    QByteArray tokens_;
    std::vector<qsizetype> ends_;  // where each row's tokens end
};

struct EncodedStep {  // a result set of the rows [First, First + Count) of an encoded set
    std::shared_ptr<const EncodedRows> Rows;
    size_t First = 0;
    size_t Count = 0;
};

using Step = std::variant<ResultSet, ErrorStep, InfoStep, CountStep, DelayStep, TransactionStep, ReturnStatusStep,
                          OutputParameterStep, DisconnectStep, RawStep, StreamStep, EncodedStep>;

// What the peer answers to one request. Each result set ends with a DONE
// (DONEINPROC for an RPC) carrying its row count and the MORE flag; the reply
// ends with a final DONE (DONEPROC for an RPC) whose ERROR flag is set when an
// error step was sent. An empty reply is a bare final DONE. Further rules:
// - RPC: a RETURNSTATUS 0 is added before the first output parameter (or at
//   the end) unless a ReturnStatus step came first.
// - Bulk load: without a Count or Error step the final DONE carries the number
//   of rows received.
// - Transaction-manager request: without a Transaction or Error step the peer
//   adds the matching ENVCHANGE (begin, commit, rollback; none for a save
//   point).
// - A value that does not fit its column (wrong RowValue alternative, NULL in a
//   non-nullable fixed column) turns into error 50000 naming the column.
// - A handler that throws gives error 50000 with the exception's text.
// - Without a handler every request gets an empty reply.
// Handlers must return (Stop() waits for them); use Delay steps to stall.
class Reply {
public:
    std::vector<Step> Steps;
    // False leaves the final DONE out: the reply ends with its last step, as a
    // broken server's would.
    bool FinalDone = true;

    Reply& Rows(ResultSet set);
    Reply& Error(Message error);  // Class defaults to 16
    Reply& Error(int32_t number, QString text, uint8_t severity = 16, uint8_t state = 1);
    Reply& Info(QString text, int32_t number = 0);
    Reply& Count(int64_t rows);
    Reply& Delay(std::chrono::milliseconds duration);
    // Begin gives the connection a fresh transaction descriptor; Commit and
    // Rollback end it. An Error followed by Rollback is what a server sends
    // when it rolled the transaction back itself (XACT_ABORT, severity >= 16
    // in a transaction, deadlock victim).
    Reply& BeginTransaction();
    Reply& CommitTransaction();
    Reply& RollbackTransaction();
    Reply& ReturnStatus(int32_t value);
    Reply& OutputParameter(QString name, Column type, RowValue value);
    Reply& Disconnect();
    // Token bytes written into the reply unchanged; the final DONE follows as
    // usual.
    Reply& Raw(QByteArray tokens);
    // A result set whose rows are sent over and over, as long as the client
    // reads, until an ATTENTION arrives (the reply then ends with its
    // acknowledgement) or `longest` has passed (the result set then ends as usual).
    // With `info`, an INFO token precedes every row.
    Reply& Stream(ResultSet rows, std::chrono::milliseconds longest, std::optional<Message> info = {});
    // A result set of encoded rows: all of them, or those from `first` on, at
    // most `count` (fewer where the set ends).
    Reply& Encoded(std::shared_ptr<const EncodedRows> rows);
    Reply& Encoded(std::shared_ptr<const EncodedRows> rows, size_t first, size_t count);
    Reply& WithoutFinalDone();
};

enum class RequestKind {
    Batch,        // SQL batch
    Rpc,          // remote procedure call
    BulkLoad,     // bulk-load data that followed an INSERT BULK batch
    Transaction,  // transaction-manager request
};

// "batch", "rpc", "bulk" or "transaction", for logs.
const char* KindName(RequestKind kind);

enum class TransactionRequest { None, Begin, Commit, Rollback, Save };

struct Parameter {
    QString Name;  // as sent ("@p1"), may be empty
    Column Type;   // decoded TYPE_INFO (Name empty)
    RowValue Value;
    bool Output = false;
};

struct Request {
    RequestKind Kind = RequestKind::Batch;
    int Connection = 0;  // 1 for the first connection accepted, 2 for the next...
    // Batch: the SQL text. Rpc: for sp_executesql/sp_prepexec the statement
    // (the first parameter), otherwise empty.
    QString Sql;
    // Rpc: the procedure name, or the well-known name for a procedure id
    // ("sp_executesql", "sp_prepare", "sp_execute", "sp_prepexec", ...).
    QString Procedure;
    std::vector<Parameter> Parameters;            // Rpc: every parameter, the statement included
    std::vector<Column> BulkColumns;              // BulkLoad: the columns the client described
    std::vector<std::vector<RowValue>> BulkRows;  // BulkLoad: empty unless Options::KeepBulkRows
    int64_t BulkRowCount = 0;                     // BulkLoad: the rows received
    // The transaction descriptor from the request's ALL_HEADERS (0 outside a
    // transaction).
    uint64_t TransactionDescriptor = 0;
    TransactionRequest Transaction = TransactionRequest::None;  // Transaction requests
    QString TransactionName;                                    // Begin/Commit/Rollback/Save name
    uint32_t LargestPacket = 0;           // length of the request's largest packet, header included
    std::vector<uint32_t> PacketLengths;  // length of each packet of the request, header included
};

using Handler = std::function<Reply(const Request&)>;

enum class AuthenticationKind { SqlLogin, AccessToken, Integrated };

// A login as the client sent it (passwords and tokens are not kept).
struct LoginRecord {
    int Connection = 0;
    AuthenticationKind Authentication = AuthenticationKind::SqlLogin;
    bool Accepted = false;
    QString User;       // SQL login name
    QString Principal;  // Kerberos client principal after an integrated login
    QString Database;
    QString ApplicationName;
    QString HostName;
    QString ServerName;
    QString Language;
    uint32_t TdsVersion = 0;       // as sent in LOGIN7, e.g. 0x74000004
    uint32_t PacketSize = 0;       // as requested by the client
    uint8_t ClientEncryption = 0;  // PRELOGIN ENCRYPTION byte the client sent
    bool Encrypted = false;        // the login travelled inside TLS
    bool ReadOnlyIntent = false;
    uint8_t FedAuthLibrary = 0;  // 1 security token, 2 MSAL workflow; 0 none
    uint8_t FedAuthWorkflow = 0;
    bool FedAuthEcho = false;  // the fFedAuthEcho bit of the FEDAUTH feature
};

struct SqlLogin {
    QString User;
    QString Password;
};

struct FedAuthOptions {
    // The access token (as the client's text, UTF-16 on the wire) the peer
    // accepts; any other gives error 18456.
    QString ExpectedToken;
    // Announced in FEDAUTHINFO when the client asks for the MSAL workflow.
    QString StsUrl = QStringLiteral("https://login.example.test/tenant-id");
    QString Spn = QStringLiteral("https://database.example.test/");
    // The FEDAUTHREQUIRED byte of the PRELOGIN reply (when the client sent
    // the option).
    bool RequiredInPrelogin = true;
};

struct KerberosOptions {
    QString Keytab;  // holding the MSSQLSvc/<host>:<port> key
    // The acceptor's principal ("MSSQLSvc/localhost:1433@REALM"); empty
    // accepts any principal in the keytab.
    QString ServicePrincipal;
};

struct Route {
    QString Host;
    uint16_t Port = 0;
};

// Where a hostile peer answers with a message that never ends.
enum class EndlessMessage {
    None,
    PreloginReply,  // the reply to the client's PRELOGIN
    TlsHandshake,   // the answer to the first flight of the client's TLS handshake
};

struct Options {
    uint16_t Port = 0;  // 0 lets the system choose; see Peer::Port()
    // PEM files; empty: the peer offers no encryption.
    QString CertificateFile;
    QString KeyFile;
    // Answer ENCRYPT_REQ and refuse clients that cannot encrypt.
    bool RequireEncryption = false;
    std::vector<SqlLogin> Logins;  // SQL logins accepted (user names ignore case)
    std::optional<FedAuthOptions> FedAuth;
    std::optional<KerberosOptions> Kerberos;
    // After a successful login, send a routing ENVCHANGE to this host:port
    // (the client is expected to reconnect there).
    std::optional<Route> Routing;
    // Packet size the peer grants; 0 grants what the client asked for
    // (512..32767).
    uint32_t PacketSize = 0;
    QString ServerName = QStringLiteral("TDSPEER");
    QString Database = QStringLiteral("master");
    // When set, the whole reply to an accepted LOGIN7 (token bytes, sent as
    // one message) instead of the usual ENVCHANGEs, LOGINACK and DONE; the
    // connection then serves requests as usual.
    std::optional<QByteArray> LoginReplyTokens;
    // How long the peer goes on as before (silent, or streaming rows) after an
    // ATTENTION before it acknowledges it.
    std::chrono::milliseconds AttentionDelay{0};
    // Bulk loads are read as their packets arrive. When true every row is
    // decoded into Request::BulkRows; when false the rows are only checked
    // and counted (Request::BulkRowCount), so that long loads cost the peer
    // little time and no memory.
    bool KeepBulkRows = true;
    // Asked once a login's credentials are accepted: a message refuses the
    // login with it (as a server refuses a database the login cannot open,
    // error 4060), nothing admits it. Runs on the connection's thread.
    std::function<std::optional<Message>(const LoginRecord& login)> Admit;
    // Called on the connection's thread when a connection whose login was
    // accepted ends, however it ends (the client closed it or went away, a
    // Disconnect step, Stop), after its last reply, before its socket closes.
    std::function<void(int connection)> ConnectionEnded;
    // A hostile server: at the given point it sends full packets that never
    // end their message, 64 MB of them (far more than any real one), then
    // stays silent until the client goes.
    EndlessMessage Endless = EndlessMessage::None;
};

class Peer {
public:
    explicit Peer(Options options, Handler handler = {});
    ~Peer();  // stops
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Listens on 127.0.0.1 (std::runtime_error when it cannot).
    void Start();
    // Closes the listener and every connection and joins their threads.
    void Stop();
    uint16_t Port() const;

    // Replaces the handler for requests that arrive from now on.
    void SetHandler(Handler handler);

    // The recorded log.
    std::vector<LoginRecord> Logins() const;
    std::vector<Request> Requests() const;
    int Attentions() const;   // ATTENTION messages received
    int Connections() const;  // connections accepted
    // The processor time the peer's threads (its listener and connections,
    // ended ones included) have used since the peer was made, so that a
    // benchmark can show how busy the peer was.
    std::chrono::nanoseconds CpuTime() const;
    void ClearLog();
    // Waits until at least `count` requests are recorded (false on time-out).
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;

    struct State;  // inside the peer's implementation

private:
    std::shared_ptr<State> state_;
};

}  // namespace Vantrel::Testing::TdsPeer
