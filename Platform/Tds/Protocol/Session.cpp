#include "Platform/Tds/Protocol/Session.h"

#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/Protocol/ProtocolError.h"
#include "Platform/Types/DurationText.h"

#include <QScopedValueRollback>

namespace Vantrel::Platform::Tds {

namespace {

// How long the server has to confirm a cancellation before the connection is closed.
constexpr auto AttentionGrace = std::chrono::seconds(5);
constexpr int MaxRoutingHops = 5;
constexpr uint16_t BrowserPortNumber = 1434, DefaultPort = 1433;

WaitLimit LimitOf(int timeoutSeconds, std::stop_token stop) {
    WaitLimit limit;
    limit.Stop = std::move(stop);
    limit.Deadline =
        timeoutSeconds > 0 ? Clock::now() + std::chrono::seconds(timeoutSeconds) : Clock::time_point::max();
    return limit;
}

}  // namespace

Session::Session(SqlConnectionStringBuilder settings, std::optional<SqlCredential> credential,
                 AccessTokenCallback tokenCallback, QString extraCaFile)
        : settings_(std::move(settings)),
          credential_(std::move(credential)),
          tokenCallback_(std::move(tokenCallback)),
          extraCaFile_(std::move(extraCaFile)) {
    channel_.SetInterruptHandler([this](WaitResult r, PacketChannel::Direction d) { OnInterrupted(r, d); });
}

void Session::Close() {
    channel_.Close();
    transaction_ = 0;  // the server rolls back the transaction of a closed connection
    open_ = false;
    phase_ = Phase::Closed;
    replyPending_ = false;
    attentionSent_ = false;
}

void Session::Break() {
    broken_ = true;
    Close();
}

// ---- opening ------------------------------------------------------------------

void Session::Open(std::stop_token stop) {
    if (open_)
        throw InvalidOperationException(QStringLiteral("The connection is already open."));
    if (stop.stop_requested())
        throw OperationCanceledException();
    if (!settings_.IntegratedSecurity && !credential_ && !tokenCallback_)
        throw InvalidOperationException(QStringLiteral(
            "The connection has no way to sign in. Give it a SQL login, an access-token callback, or turn on "
            "integrated security."));
    const ServerAddress address = ParseDataSource(settings_.DataSource);
    broken_ = false;
    phase_ = Phase::Login;
    channel_.SetLimit(LimitOf(settings_.ConnectTimeout, stop));
    try {
        OpenAt(address, std::move(stop));
        phase_ = Phase::Ready;
        open_ = true;
    } catch (...) {
        Close();
        throw;
    }
}

void Session::OpenAt(const ServerAddress& address, std::stop_token stop) {
    QString host = address.Host;
    uint16_t port = address.Port ? *address.Port : address.Instance.isEmpty() ? DefaultPort : BrowserPort(address);
    QString serverName = address.Instance.isEmpty() ? host : host + QLatin1Char('\\') + address.Instance;
    for (int hop = 0;; ++hop) {
        ResetReplyState();
        LoginExchange(*this).Run(host, port, serverName, stop);
        if (!login_.Route)
            return;
        if (hop >= MaxRoutingHops)
            throw TdsException(QStringLiteral("The server sent the connection on to another server more than %1 "
                                              "times. Check the server's routing settings.")
                                   .arg(MaxRoutingHops),
                               true);
        host = serverName = login_.Route->Host;
        port = login_.Route->Port;
        channel_.Close();
    }
}

uint16_t Session::BrowserPort(const ServerAddress& address) {
    WaitResult r = WaitResult::Ready;
    const QByteArray reply =
        Socket::QueryUdp(address.Host, BrowserPortNumber, BrowserRequest(address.Instance), channel_.Limit(), r);
    if (r != WaitResult::Ready)
        ThrowInterrupted(r);
    const auto port = BrowserTcpPort(reply, address.Instance);
    if (!port)
        throw TdsException(QStringLiteral("The SQL Server Browser on %1 does not know an instance named %2 that "
                                          "accepts TCP connections. Check the instance name.")
                               .arg(address.Host, address.Instance),
                           true);
    return *port;
}

// ---- waits that end early ---------------------------------------------------

void Session::OnInterrupted(WaitResult reason, PacketChannel::Direction direction) {
    if (phase_ != Phase::Ready || direction == PacketChannel::Direction::Writing || !replyPending_)
        ThrowInterrupted(reason);
    if (attentionSent_)
        ThrowUnconfirmedCancel();  // the grace for the confirmation ran out
    SendAttention(reason);
}

void Session::ThrowInterrupted(WaitResult reason) {
    const bool login = phase_ != Phase::Ready;
    Break();
    if (login && reason == WaitResult::TimedOut)
        throw SqlTimeoutException(
            QStringLiteral("Connecting to %1 did not finish within %2. Check the server name and the network, or "
                           "allow more time to connect.")
                .arg(settings_.DataSource.trimmed(), DurationText::Seconds(settings_.ConnectTimeout)),
            true);
    if (login)
        throw OperationCanceledException(QStringLiteral("Connecting was cancelled."), true);
    if (reason == WaitResult::Stopped)
        throw OperationCanceledException(
            QStringLiteral("The command was cancelled while it was being sent, so the connection was closed. Open a "
                           "new connection to go on."),
            true);
    throw SqlTimeoutException(QStringLiteral("The command could not be sent within its time-out of %1, so the "
                                             "connection was closed. Open a new connection and try again.")
                                  .arg(DurationText::Seconds(timeoutSeconds_)),
                              true);
}

void Session::ThrowUnconfirmedCancel() {
    Break();
    // What the caller asked for decides the kind: a cancel stays a cancel, a
    // time-out stays a time-out.
    if (attentionReason_ == WaitResult::Stopped)
        throw OperationCanceledException(
            QStringLiteral("The command was cancelled, but the server did not confirm it in time, so the connection "
                           "was closed. Open a new connection to go on."),
            true);
    throw SqlTimeoutException(QStringLiteral("The command did not finish within its time-out of %1, and the server "
                                             "did not confirm its cancellation in time, so the connection was closed. "
                                             "Open a new connection, and allow the command more time or make it do "
                                             "less.")
                                  .arg(DurationText::Seconds(timeoutSeconds_)),
                              true);
}

// ---- attention --------------------------------------------------------------

void Session::SendAttention(WaitResult reason) {
    attentionSent_ = true;
    attentionReason_ = reason;
    channel_.SetLimit(WaitLimit{Clock::now() + AttentionGrace, {}});
    MessageWriter(channel_, PacketType::Attention).Finish();  // a message of its header alone
}

void Session::DrainAttention() {
    QScopedValueRollback skip(SkipRows, true);
    for (;;) {
        // Reading a packet checks the grace, however fast the server sends.
        if (channel_.AtMessageEnd()) {
            channel_.ReadPacket();
            continue;
        }
        Token t;
        if (ReadOneToken(t) && t == Token::Done && done_.Attention())
            break;
    }
    FinishAttention();
}

void Session::FinishAttention() {
    attentionSent_ = false;
    replyPending_ = false;
    errors_.clear();
    channel_.BeginMessage();
    if (fatal_) {
        Break();  // the server ends the connection after a fatal error
        if (attentionReason_ == WaitResult::Stopped)
            throw OperationCanceledException(QStringLiteral("The command was cancelled after a severe error on the "
                                                            "server, which closed the connection. Open a new "
                                                            "connection to go on."),
                                             true);
        throw SqlTimeoutException(QStringLiteral("The command did not finish within its time-out of %1 and ended "
                                                 "with a severe error on the server, which closed the connection. "
                                                 "Open a new connection to go on.")
                                      .arg(DurationText::Seconds(timeoutSeconds_)),
                                  true);
    }
    if (attentionReason_ == WaitResult::Stopped)
        throw OperationCanceledException();
    throw SqlTimeoutException(QStringLiteral("The command did not finish within its time-out of %1 and was "
                                             "cancelled. Allow it more time or make it do less.")
                                  .arg(DurationText::Seconds(timeoutSeconds_)));
}

// ---- requests -------------------------------------------------------------

void Session::SetLimit(int timeoutSeconds, std::stop_token stop) {
    timeoutSeconds_ = timeoutSeconds;
    channel_.SetLimit(LimitOf(timeoutSeconds, std::move(stop)));
}

MessageWriter Session::BeginRequest(PacketType type, int timeoutSeconds, std::stop_token stop) {
    if (broken_)
        throw InvalidOperationException(
            QStringLiteral("The connection was closed after an earlier failure. Open a new connection."), true);
    if (!open_)
        throw InvalidOperationException(QStringLiteral("The connection is not open. Open it first."));
    if (replyPending_)
        throw InvalidOperationException(
            QStringLiteral("A reader is still open on this connection. Close it before running another command."));
    if (stop.stop_requested())
        throw OperationCanceledException();
    SetLimit(timeoutSeconds, std::move(stop));
    ResetReplyState();
    MessageWriter w(channel_, type);
    if (type == PacketType::SqlBatch || type == PacketType::Rpc || type == PacketType::TransactionManager) {
        ByteWriter h;
        h.U32(22);  // total length of ALL_HEADERS
        h.U32(18);  // length of this header
        h.U16(Code(AllHeadersType::TransactionDescriptor));
        h.U64(transaction_);
        h.U32(1);  // outstanding requests
        w.Append(h.Bytes());
    }
    return w;
}

void Session::ResetReplyState() {
    errors_.clear();
    fatal_ = false;
    errorTokenSeen_ = false;
    rowCount_ = rowsChanged_ = -1;
    replyEnded_ = false;
    lastTokenDone_ = false;
    tokens_.Reset();
}

void Session::RequestSent() {
    ++replyNumber_;
    replyPending_ = true;
    replyStarted_ = false;
    channel_.BeginMessage();
}

void Session::AbandonRequest(MessageWriter& writer) {
    try {
        writer.Finish(true);
        RequestSent();
        SendAttention(WaitResult::Stopped);
        DrainAttention();
    } catch (const VantrelException& e) {
        if (e.LeavesConnectionUnusable())
            Break();
    } catch (...) {
        Break();
    }
}

// ---- replies --------------------------------------------------------------

Session::Token Session::Next() {
    // What was left of a reply went with the connection; it did not end.
    if (broken_)
        throw InvalidOperationException(QStringLiteral("The connection was closed after an earlier failure, so the "
                                                       "rest of the reply is lost. Open a new connection."),
                                        true);
    try {
        for (;;) {
            if (channel_.AtMessageEnd()) {
                if (!replyStarted_) {
                    channel_.ReadPacket();
                    replyStarted_ = true;
                    continue;
                }
                if (attentionSent_)
                    DrainAttention();
                EndReply();
                return Token::End;
            }
            Token t;
            const bool visible = ReadOneToken(t);
            if (attentionSent_) {
                // The acknowledgement may be the token just read.
                if (visible && t == Token::Done && done_.Attention())
                    FinishAttention();
                DrainAttention();
            }
            if (visible)
                return t;
        }
    } catch (const VantrelException& e) {
        if (!e.LeavesConnectionUnusable())
            throw;
        Break();
        // A server that closes the connection after a fatal error has said
        // why; its message is the failure to report.
        if (fatal_ && !errors_.empty())
            throw SqlException(TakeErrors(), true);
        throw;
    } catch (const std::bad_alloc&) {
        Break();
        throw TdsException(QStringLiteral("The server's reply needed more memory than this computer could give, so "
                                          "the connection was closed. Open a new connection and read less at once."),
                           true);
    } catch (...) {
        Break();  // a handler of this program failed in the middle of the reply
        throw;
    }
}

void Session::EndReply() {
    if (phase_ == Phase::Ready && !replyEnded_)
        ThrowProtocol(lastTokenDone_ ? QStringLiteral("a reply that ends on a DONE announcing more results")
                                     : QStringLiteral("a reply that ends without its final DONE"));
    replyPending_ = false;
    if (fatal_)
        Break();
}

void Session::ThrowErrors() { throw SqlException(TakeErrors(), broken_); }

void Session::CheckStop(const std::stop_token& stop) {
    if (!stop.stop_requested())
        return;
    if (replyPending_ && open_ && !broken_) {
        try {
            SendAttention(WaitResult::Stopped);
            DrainAttention();
        } catch (const VantrelException& e) {
            if (e.LeavesConnectionUnusable())
                Break();
            throw;
        }
    }
    throw OperationCanceledException();
}

void Session::DrainReply() {
    QScopedValueRollback skip(SkipRows, true);
    while (replyPending_ && Next() != Token::End) {}
}

int64_t Session::FinishReply() {
    DrainReply();
    if (!errors_.empty())
        ThrowErrors();
    return rowCount_;
}

// ---- failures ---------------------------------------------------------------

void Session::Settle(VantrelException* failure, bool orphaned) noexcept {
    const bool claimsClosed = failure && failure->LeavesConnectionUnusable();
    if (IsOpen() && (claimsClosed || orphaned))
        Break();
    if (failure)
        failure->SetLeavesConnectionUnusable(!IsOpen());
}

// ---- tokens -----------------------------------------------------------------

bool Session::ReadOneToken(Token& out) {
    ParsedToken token = tokens_.Read(channel_, SkipRows);
    if (replyEnded_ && phase_ == Phase::Ready && !attentionSent_)
        ThrowProtocol(QStringLiteral("data after the final DONE of a reply"));
    replyEnded_ = false;
    lastTokenDone_ = std::holds_alternative<DoneToken>(token);
    const std::optional<Token> visible = Apply(token);
    if (visible)
        out = *visible;
    return visible.has_value();
}

namespace {
template <typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;
}  // namespace

std::optional<Session::Token> Session::Apply(ParsedToken& token) {
    using Visible = std::optional<Token>;
    return std::visit(Overloaded{
                          [](MetadataToken&) -> Visible { return Token::Metadata; },
                          [](RowToken&) -> Visible { return Token::Row; },
                          [this](DoneToken& d) -> Visible {
                              ApplyDone(d);
                              return Token::Done;
                          },
                          [this](MessageToken& m) -> Visible {
                              ApplyServerMessage(std::move(m.Message), m.IsError);
                              return std::nullopt;
                          },
                          [this](EnvChange& e) -> Visible {
                              ApplyEnvChange(e);
                              return std::nullopt;
                          },
                          [this](LoginAck& a) -> Visible {
                              ApplyLoginAck(a);
                              return std::nullopt;
                          },
                          [this](FeatureAckToken& f) -> Visible {
                              ApplyFeatureExtAck(f.Features);
                              return std::nullopt;
                          },
                          [this](FedAuthInfo& f) -> Visible {
                              login_.FedAuth = std::move(f);
                              return std::nullopt;
                          },
                          [this](SspiToken& t) -> Visible {
                              login_.SspiToken = std::move(t.Data);
                              return std::nullopt;
                          },
                          [this](ReturnStatusToken& r) -> Visible {
                              returnStatus_ = r.Value;
                              return Token::ReturnStatus;
                          },
                          [](ReturnValueToken&) -> Visible { return Token::ReturnValue; },
                          [](PassedOverToken&) -> Visible { return std::nullopt; },
                      },
                      token);
}

void Session::ApplyDone(const DoneToken& d) {
    done_ = d;
    replyEnded_ = !d.More();
    rowCount_ = AddRowCount(rowCount_, d);
    if (d.Command != CurrentCommandSelect)
        rowsChanged_ = AddRowCount(rowsChanged_, d);
    if (HasStatus(d.Status, DoneStatus::ServerError)) {
        // The server failed without an ERROR token saying why; what the
        // command returned cannot be trusted, nor can the connection.
        SqlError e;
        e.Class = FatalClass;
        e.Message = QStringLiteral(
            "A severe error occurred on the server while it ran the command; its results, if any, must be "
            "discarded. Open a new connection and try again.");
        errors_.push_back(std::move(e));
        fatal_ = true;
        errorTokenSeen_ = true;
    } else if (HasStatus(d.Status, DoneStatus::Error) && !d.Attention() && !errorTokenSeen_) {
        // A statement failed without an ERROR token saying why; it still failed.
        SqlError e;
        e.Class = InfoClass + 1;
        e.Message = QStringLiteral(
            "The server reported that a statement failed but gave no reason. Check the statement and the server's "
            "error log.");
        errors_.push_back(std::move(e));
        errorTokenSeen_ = true;
    }
}

void Session::ApplyServerMessage(SqlError e, bool errorToken) {
    if (errorToken)
        errorTokenSeen_ = true;
    // Severity 10 and below is information, whichever token carries it.
    if (errorToken && e.Class > InfoClass) {
        // From severity 20 the server ends the connection after the message.
        if (e.Class >= FatalClass)
            fatal_ = true;
        errors_.push_back(std::move(e));
    } else if (InfoMessage) {
        InfoMessage(e);
    }
}

void Session::ApplyEnvChange(const EnvChange& e) {
    switch (EnvChangeType(e.Type)) {
    case EnvChangeType::Database: database_ = e.Database; break;
    case EnvChangeType::PacketSize:
        if (e.PacketSize)
            channel_.SetPacketSize(*e.PacketSize);
        break;
    case EnvChangeType::Collation:
        if (e.NewCollation)
            collation_ = *e.NewCollation;
        break;
    case EnvChangeType::BeginTransaction: transaction_ = e.TransactionDescriptor; break;
    case EnvChangeType::Routing: login_.Route = e.Route; break;
    default:
        if (e.EndsTransaction)
            transaction_ = 0;
        break;
    }
}

void Session::ApplyLoginAck(const LoginAck& ack) {
    // 7.4 was asked for; 7.3 servers' replies read alike. Anything else is
    // refused rather than misread.
    if (ack.TdsVersion != TdsVersion74 && ack.TdsVersion != TdsVersion73A && ack.TdsVersion != TdsVersion73B)
        throw TdsException(QStringLiteral("The server answered in version %1 of the SQL Server protocol (TDS), which "
                                          "this program does not speak; it needs TDS 7.3 or 7.4 (SQL Server 2008 or "
                                          "later). Connect to a newer server.")
                               .arg(ack.TdsVersion, 8, 16, QLatin1Char('0')),
                           true);
    serverVersion_ = ack.VersionText();
    login_.Acknowledged = true;
}

void Session::ApplyFeatureExtAck(const std::vector<uint8_t>& features) {
    // Only features the login asked for may be acknowledged.
    for (uint8_t id : features)
        if (id != Code(FeatureId::FedAuth) || !login_.FedAuthRequested)
            ThrowProtocol(
                QStringLiteral("an acknowledgement of feature %1, which was not asked for").arg(CodeText(id)));
}

}  // namespace Vantrel::Platform::Tds
