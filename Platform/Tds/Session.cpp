#include "Platform/Tds/Session.h"

#include "Platform/Tds/Kerberos.h"
#include "Platform/Tds/Login.h"

#include <QSysInfo>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <unistd.h>

namespace Vantrel::Platform::Tds {

namespace {

constexpr auto AttentionGrace = std::chrono::seconds(10);
constexpr int MaxRoutingHops = 5;

QString OpenSslErrors() {
    QString text;
    while (unsigned long e = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(e, buffer, sizeof buffer);
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += QString::fromLatin1(buffer);
    }
    return text.isEmpty() ? QStringLiteral("no further detail") : text;
}

}  // namespace

// ---- MessageWriter ------------------------------------------------------

MessageWriter::MessageWriter(Session& session, uint8_t type)
        : session_(session), type_(type), capacity_(session.packetSize_) {
    packet_.reserve(capacity_);
    packet_.resize(8);
}

void MessageWriter::Append(const uint8_t* data, size_t size) {
    while (size > 0) {
        if (packet_.size() == capacity_)
            Flush(false, false);
        size_t take = std::min(size, capacity_ - packet_.size());
        packet_.insert(packet_.end(), data, data + take);
        data += take;
        size -= take;
    }
}

void MessageWriter::Finish(bool ignore) { Flush(true, ignore); }

void MessageWriter::WipeBuffer() { Wipe(packet_.data(), packet_.capacity()); }

void MessageWriter::Flush(bool last, bool ignore) {
    const size_t size = packet_.size();
    packet_[0] = type_;
    packet_[1] = uint8_t(last ? (0x01 | (ignore ? 0x02 : 0)) : 0);
    packet_[2] = uint8_t(size >> 8);
    packet_[3] = uint8_t(size);
    packet_[4] = packet_[5] = 0;
    packet_[6] = packetId_++;
    packet_[7] = 0;
    session_.SendPacket(packet_.data(), size);
    packet_.resize(8);
}

// ---- Session ------------------------------------------------------------

Session::Session(SqlConnectionStringBuilder settings, std::optional<SqlCredential> credential,
                 AccessTokenCallback tokenCallback, QString extraCaFile)
        : settings_(std::move(settings)),
          credential_(std::move(credential)),
          tokenCallback_(std::move(tokenCallback)),
          extraCaFile_(std::move(extraCaFile)) {}

Session::~Session() { Close(); }

void Session::Close() {
    socket_.Close();
    if (ssl_)
        SSL_free(ssl_);  // frees both BIOs
    if (sslContext_)
        SSL_CTX_free(sslContext_);
    ssl_ = nullptr;
    sslContext_ = nullptr;
    sslIn_ = sslOut_ = nullptr;
    tlsActive_ = false;
    open_ = false;
    phase_ = Phase::Closed;
    replyPending_ = false;
    attentionSent_ = false;
    inEom_ = true;
    SetChunk(nullptr, nullptr);
}

void Session::Break() {
    broken_ = true;
    Close();
}

void Session::ThrowInterrupted(WaitResult reason, bool login) {
    Break();
    if (reason == WaitResult::Stopped)
        throw OperationCanceledException();
    if (login)
        throw SqlTimeoutException(QStringLiteral("Connecting to %1 did not finish within %2 seconds. Check the server "
                                                 "name and the network, or allow more time to connect.")
                                      .arg(settings_.DataSource.trimmed())
                                      .arg(settings_.ConnectTimeout));
    throw SqlTimeoutException(
        QStringLiteral("The server did not confirm the end of a cancelled command in time, so "
                       "the connection was closed. Open a new connection and try again."));
}

void Session::Open(std::stop_token stop) {
    if (open_)
        throw InvalidOperationException(QStringLiteral("The connection is already open."));
    broken_ = false;
    phase_ = Phase::Login;
    limit_.Stop = stop;
    limit_.Deadline = settings_.ConnectTimeout > 0 ? Clock::now() + std::chrono::seconds(settings_.ConnectTimeout)
                                                   : Clock::time_point::max();
    if (stop.stop_requested())
        throw OperationCanceledException();
    try {
        if (!settings_.IntegratedSecurity && !credential_ && !tokenCallback_)
            throw InvalidOperationException(QStringLiteral(
                "The connection has no way to sign in. Give it a SQL login, an access-token callback, or turn on "
                "integrated security."));
        ServerAddress address = ParseDataSource(settings_.DataSource);
        uint16_t port = 1433;
        if (address.Port) {
            port = *address.Port;
        } else if (!address.Instance.isEmpty()) {
            WaitResult r = WaitResult::Ready;
            QByteArray reply = Socket::QueryUdp(address.Host, 1434, BrowserRequest(address.Instance), limit_, r);
            if (r != WaitResult::Ready)
                ThrowInterrupted(r, true);
            auto found = BrowserTcpPort(reply, address.Instance);
            if (!found)
                throw TdsException(
                    QStringLiteral("The SQL Server Browser on %1 does not know an instance named %2 that "
                                   "accepts TCP connections. Check the instance name.")
                        .arg(address.Host, address.Instance));
            port = *found;
        }
        QString host = address.Host;
        QString serverName = address.Instance.isEmpty() ? host : host + QLatin1Char('\\') + address.Instance;
        for (int hop = 0;; ++hop) {
            OpenOnce(host, port, serverName, stop);
            if (!routing_)
                break;
            if (hop >= MaxRoutingHops)
                throw TdsException(QStringLiteral("The server sent the connection on to another server more than %1 "
                                                  "times. Check the server's routing settings.")
                                       .arg(MaxRoutingHops));
            host = routing_->first;
            port = routing_->second;
            serverName = host;
            Close();
        }
        phase_ = Phase::Ready;
        open_ = true;
    } catch (...) {
        Close();
        throw;
    }
}

void Session::OpenOnce(const QString& host, uint16_t port, const QString& serverName, std::stop_token stop) {
    Close();
    phase_ = Phase::Login;
    packetSize_ = 4096;
    loginAck_ = false;
    routing_.reset();
    errors_.clear();
    fatal_ = false;
    errorTokenSeen_ = false;
    WaitResult r = socket_.Connect(host, port, limit_);
    if (r != WaitResult::Ready)
        ThrowInterrupted(r, true);

    const bool fedAuth = !settings_.IntegratedSecurity && !credential_ && tokenCallback_;
    {
        auto prelogin = BuildPrelogin(fedAuth);
        MessageWriter w(*this, PacketType::Prelogin);
        w.Append(prelogin);
        w.Finish();
    }
    PreloginReply reply = ParsePrelogin(ReadWholeMessage());
    preloginFedAuthRequired_ = reply.FedAuthRequired;
    preloginNonce_ = reply.Nonce;
    if (reply.Encryption != Encryption::On && reply.Encryption != Encryption::Required)
        throw TlsException(QStringLiteral("The server %1 does not offer an encrypted connection, and this program "
                                          "only connects with encryption. Turn on encryption on the server.")
                               .arg(host));
    Handshake(host);
    Login(serverName, host, port, stop);
}

void Session::Handshake(const QString& host) {
    ERR_clear_error();
    sslContext_ = SSL_CTX_new(TLS_client_method());
    if (!sslContext_)
        throw TlsException(QStringLiteral("TLS could not be set up: %1.").arg(OpenSslErrors()));
    // TDS 7.4 carries only the handshake inside PRELOGIN packets; TLS 1.3
    // sends messages after its handshake that this framing can not carry.
    SSL_CTX_set_min_proto_version(sslContext_, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(sslContext_, TLS1_2_VERSION);
    SSL_CTX_set_options(sslContext_, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_TICKET);
    const bool verify = !settings_.TrustServerCertificate;
    if (verify) {
        SSL_CTX_set_default_verify_paths(sslContext_);
        if (!extraCaFile_.isEmpty() &&
            SSL_CTX_load_verify_locations(sslContext_, extraCaFile_.toLocal8Bit().constData(), nullptr) != 1)
            throw TlsException(QStringLiteral("The certificate authority file %1 could not be read: %2.")
                                   .arg(extraCaFile_, OpenSslErrors()));
        SSL_CTX_set_verify(sslContext_, SSL_VERIFY_PEER, nullptr);
    } else {
        SSL_CTX_set_verify(sslContext_, SSL_VERIFY_NONE, nullptr);
    }
    ssl_ = SSL_new(sslContext_);
    sslIn_ = BIO_new(BIO_s_mem());
    sslOut_ = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl_, sslIn_, sslOut_);
    SSL_set_connect_state(ssl_);
    const QByteArray hostBytes = host.toUtf8();
    in6_addr scratch;
    const bool isAddress = inet_pton(AF_INET, hostBytes.constData(), &scratch) == 1 ||
                           inet_pton(AF_INET6, hostBytes.constData(), &scratch) == 1;
    if (!isAddress)
        SSL_set_tlsext_host_name(ssl_, hostBytes.constData());
    if (verify) {
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
        if (isAddress) {
            X509_VERIFY_PARAM_set1_ip_asc(param, hostBytes.constData());
        } else {
            // A wildcard stands for a whole left-most label only ("*.example.com",
            // never "db*.example.com"); the subject's CN counts only without DNS names.
            X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            X509_VERIFY_PARAM_set1_host(param, hostBytes.constData(), size_t(hostBytes.size()));
        }
    }
    for (;;) {
        ERR_clear_error();
        int rc = SSL_do_handshake(ssl_);
        FlushTlsOutput(true);
        if (rc == 1)
            break;
        int e = SSL_get_error(ssl_, rc);
        if (e == SSL_ERROR_WANT_READ) {
            std::vector<uint8_t> flight = ReadWholeMessage();
            BIO_write(sslIn_, flight.data(), int(flight.size()));
            continue;
        }
        long result = SSL_get_verify_result(ssl_);
        if (verify && result != X509_V_OK) {
            const QString reason = QString::fromLatin1(X509_verify_cert_error_string(result));
            if (result == X509_V_ERR_HOSTNAME_MISMATCH || result == X509_V_ERR_IP_ADDRESS_MISMATCH)
                throw CertificateException(QStringLiteral("The server's certificate was refused: it is not made out to "
                                                          "%1. Connect with the name the certificate gives, or trust "
                                                          "the server certificate if you know the server.")
                                               .arg(host));
            throw CertificateException(QStringLiteral("The server's certificate was refused: %1. Install the "
                                                      "certificate's issuer in the system's trust store, or trust "
                                                      "the server certificate if you know the server.")
                                           .arg(reason));
        }
        throw TlsException(QStringLiteral("The secure connection to %1 could not be set up: %2. Check that the server "
                                          "supports TLS 1.2.")
                               .arg(host, OpenSslErrors()));
    }
    tlsActive_ = true;
}

void Session::Login(const QString& serverName, const QString& host, uint16_t port, std::stop_token stop) {
    Login7Request q;
    q.PacketSize = uint32_t(settings_.PacketSize);
    q.HostName = QSysInfo::machineHostName();
    q.AppName = settings_.ApplicationName;
    q.ServerName = serverName;
    q.Language = settings_.CurrentLanguage;
    q.Database = settings_.InitialCatalog.trimmed();
    q.ClientPid = uint32_t(::getpid());
    std::unique_ptr<KerberosContext> kerberos;
    if (settings_.IntegratedSecurity) {
        q.Integrated = true;
        kerberos = std::make_unique<KerberosContext>(QStringLiteral("MSSQLSvc/%1:%2").arg(host).arg(port));
        q.Sspi = kerberos->Step({});
    } else if (credential_) {
        q.UserName = credential_->UserId;
        q.Password = credential_->Password.get();
    } else {
        q.FedAuth = true;
        // Echoes the server's FEDAUTHREQUIRED; a server refuses a mismatch.
        q.FedAuthEcho = preloginFedAuthRequired_;
    }
    fedAuthRequested_ = q.FedAuth;
    {
        auto payload = BuildLogin7(q);
        MessageWriter w(*this, PacketType::Login7);
        w.Append(payload);
        Wipe(payload.data(), payload.size());
        w.Finish();
        w.WipeBuffer();
    }
    for (;;) {
        replyPending_ = true;
        replyStarted_ = false;
        fedAuthInfo_ = false;
        sspiReceived_ = false;
        while (Next() != Token::End) {}
        if (kerberos && sspiReceived_ && !kerberos->IsComplete()) {
            QByteArray next = kerberos->Step(sspiToken_);
            if (!loginAck_ && !next.isEmpty()) {
                MessageWriter w(*this, PacketType::Sspi);
                w.Append(reinterpret_cast<const uint8_t*>(next.constData()), size_t(next.size()));
                w.Finish();
                continue;
            }
        }
        if (!errors_.empty())
            throw SqlException(TakeErrors());
        if (loginAck_)
            break;
        if (fedAuthInfo_ && fedAuthRequested_) {
            AccessToken token = tokenCallback_(spn_, stsUrl_, stop);
            if (stop.stop_requested())
                ThrowInterrupted(WaitResult::Stopped, true);
            auto payload = BuildFedAuthToken(token.Token, preloginNonce_);
            Wipe(token.Token.data(), size_t(token.Token.size()) * 2);
            MessageWriter w(*this, PacketType::FedAuthToken);
            w.Append(payload);
            Wipe(payload.data(), payload.size());
            w.Finish();
            w.WipeBuffer();
            continue;
        }
        // Nothing was sent back, so waiting would only wait for the time-out.
        if (sspiReceived_)
            ThrowProtocol(
                QStringLiteral("a sign-in challenge (SSPI) the login can not answer, without acknowledgement"));
        ThrowProtocol(QStringLiteral("a login reply without acknowledgement"));
    }
}

// ---- transport ------------------------------------------------------------

size_t Session::RawRead(uint8_t* buffer, size_t size) {
    for (;;) {
        WaitResult r = WaitResult::Ready;
        size_t n = socket_.Read(buffer, size, limit_, r);
        if (n > 0)
            return n;
        if (phase_ != Phase::Ready)
            ThrowInterrupted(r, true);
        if (!replyPending_ || attentionSent_)
            ThrowInterrupted(r, false);
        SendAttention(r);
    }
}

void Session::RawWrite(const uint8_t* data, size_t size) {
    WaitResult r = socket_.Write(data, size, limit_);
    if (r != WaitResult::Ready)
        ThrowInterrupted(r, phase_ != Phase::Ready);
}

size_t Session::TransportRead(uint8_t* buffer, size_t size) {
    if (!tlsActive_)
        return RawRead(buffer, size);
    for (;;) {
        ERR_clear_error();
        int n = SSL_read(ssl_, buffer, int(std::min<size_t>(size, 1 << 30)));
        if (n > 0)
            return size_t(n);
        int e = SSL_get_error(ssl_, n);
        if (e == SSL_ERROR_WANT_READ) {
            uint8_t chunk[16384];
            size_t got = RawRead(chunk, sizeof chunk);
            BIO_write(sslIn_, chunk, int(got));
            continue;
        }
        if (e == SSL_ERROR_ZERO_RETURN)
            throw TdsException(
                QStringLiteral("The server closed the connection. Open a new connection and try again."));
        throw TdsException(QStringLiteral("The secure connection to the server failed: %1. Open a new connection and "
                                          "try again.")
                               .arg(OpenSslErrors()));
    }
}

void Session::TransportReadExact(uint8_t* buffer, size_t size) {
    while (size > 0) {
        size_t n = TransportRead(buffer, size);
        buffer += n;
        size -= n;
    }
}

void Session::TransportWrite(const uint8_t* data, size_t size) {
    if (!tlsActive_) {
        RawWrite(data, size);
        return;
    }
    while (size > 0) {
        ERR_clear_error();
        int n = SSL_write(ssl_, data, int(std::min<size_t>(size, 1 << 30)));
        if (n <= 0)
            throw TdsException(QStringLiteral("Encrypting data for the server failed: %1.").arg(OpenSslErrors()));
        data += n;
        size -= size_t(n);
        FlushTlsOutput(false);
    }
}

void Session::FlushTlsOutput(bool wrapInPrelogin) {
    std::vector<uint8_t> out;
    uint8_t chunk[16384];
    int n;
    while ((n = BIO_read(sslOut_, chunk, sizeof chunk)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    if (out.empty())
        return;
    if (wrapInPrelogin) {
        MessageWriter w(*this, PacketType::Prelogin);
        w.Append(out);
        w.Finish();
    } else {
        RawWrite(out.data(), out.size());
    }
}

void Session::SendPacket(const uint8_t* packet, size_t size) {
    // During the handshake the TLS records themselves travel in PRELOGIN
    // packets written straight to the socket.
    TransportWrite(packet, size);
}

void Session::SendAttention(WaitResult reason) {
    attentionSent_ = true;
    attentionReason_ = reason;
    limit_ = WaitLimit{Clock::now() + AttentionGrace, {}};
    const uint8_t packet[8] = {PacketType::Attention, 0x01, 0x00, 0x08, 0x00, 0x00, 0x01, 0x00};
    SendPacket(packet, sizeof packet);
}

void Session::DrainAttention() {
    const bool skip = SkipRows;
    SkipRows = true;
    for (;;) {
        // A server that keeps sending instead of stopping is given up on.
        if (Clock::now() >= limit_.Deadline)
            ThrowInterrupted(attentionReason_, false);
        if (ChunkEmpty() && inEom_) {
            ReadPacket();
            continue;
        }
        Token t;
        if (ReadOneToken(t) && t == Token::Done && (done_.Status & DoneStatus::Attention))
            break;
    }
    SkipRows = skip;
    FinishAttention();
}

void Session::FinishAttention() {
    attentionSent_ = false;
    replyPending_ = false;
    errors_.clear();
    SetChunk(nullptr, nullptr);
    inEom_ = true;
    if (fatal_)
        Break();  // the server ends the connection after a fatal error
    if (attentionReason_ == WaitResult::Stopped)
        throw OperationCanceledException();
    throw SqlTimeoutException(QStringLiteral("The command did not finish within its time-out of %1 seconds and was "
                                             "cancelled. Allow it more time or make it do less.")
                                  .arg(timeoutSeconds_));
}

// ---- packets ------------------------------------------------------------

void Session::ReadPacket() {
    uint8_t header[8];
    TransportReadExact(header, 8);
    const size_t length = size_t(header[2]) << 8 | header[3];
    if (length < 8)
        ThrowProtocol(QStringLiteral("a packet shorter than its header"));
    if (header[0] != PacketType::Reply && header[0] != PacketType::Prelogin)
        ThrowProtocol(QStringLiteral("a packet of type %1").arg(header[0]));
    inPacket_.resize(length - 8);
    TransportReadExact(inPacket_.data(), length - 8);
    inEom_ = header[1] & 0x01;
    SetChunk(inPacket_.data(), inPacket_.data() + inPacket_.size());
}

void Session::Refill() {
    if (inEom_)
        ThrowProtocol(QStringLiteral("a reply that ended in the middle of a token"));
    ReadPacket();
}

std::vector<uint8_t> Session::ReadWholeMessage() {
    std::vector<uint8_t> message;
    do {
        ReadPacket();
        message.insert(message.end(), inPacket_.begin(), inPacket_.end());
    } while (!inEom_);
    SetChunk(nullptr, nullptr);
    return message;
}

// ---- requests -------------------------------------------------------------

void Session::SetLimit(int timeoutSeconds, std::stop_token stop) {
    timeoutSeconds_ = timeoutSeconds;
    limit_.Stop = std::move(stop);
    limit_.Deadline =
        timeoutSeconds > 0 ? Clock::now() + std::chrono::seconds(timeoutSeconds) : Clock::time_point::max();
}

MessageWriter Session::BeginRequest(uint8_t type, int timeoutSeconds, std::stop_token stop) {
    if (broken_)
        throw InvalidOperationException(
            QStringLiteral("The connection was closed after an earlier failure. Open a new "
                           "connection."));
    if (!open_)
        throw InvalidOperationException(QStringLiteral("The connection is not open. Open it first."));
    if (replyPending_)
        throw InvalidOperationException(
            QStringLiteral("A reader is still open on this connection. Close it before "
                           "running another command."));
    if (stop.stop_requested())
        throw OperationCanceledException();
    SetLimit(timeoutSeconds, std::move(stop));
    errors_.clear();
    fatal_ = false;
    errorTokenSeen_ = false;
    columns_.reset();
    MessageWriter w(*this, type);
    if (type == PacketType::SqlBatch || type == PacketType::Rpc || type == PacketType::TransactionManager) {
        ByteWriter h;
        h.U32(22);
        h.U32(18);
        h.U16(2);
        h.U64(transaction_);
        h.U32(1);
        w.Append(h.Bytes());
    }
    return w;
}

void Session::RequestSent() {
    replyPending_ = true;
    replyStarted_ = false;
    inEom_ = true;
    SetChunk(nullptr, nullptr);
}

void Session::AbandonRequest(MessageWriter& writer, WaitResult reason) {
    try {
        writer.Finish(true);
        RequestSent();
        SendAttention(reason);
        DrainAttention();
    } catch (const OperationCanceledException&) {
    } catch (const SqlTimeoutException&) {
    } catch (...) {
        Break();
    }
}

// ---- replies --------------------------------------------------------------

Session::Token Session::Next() {
    // What was left of a reply went with the connection; it did not end.
    if (broken_)
        throw InvalidOperationException(
            QStringLiteral("The connection was closed after an earlier failure, so the "
                           "rest of the reply is lost. Open a new connection."));
    try {
        for (;;) {
            if (ChunkEmpty() && inEom_) {
                if (!replyStarted_) {
                    ReadPacket();
                    replyStarted_ = true;
                    continue;
                }
                if (attentionSent_)
                    DrainAttention();
                replyPending_ = false;
                if (fatal_)
                    Break();
                return Token::End;
            }
            Token t;
            bool visible = ReadOneToken(t);
            if (attentionSent_) {
                // The acknowledgement may be the token just read.
                if (visible && t == Token::Done && (done_.Status & DoneStatus::Attention))
                    FinishAttention();
                DrainAttention();
            }
            if (visible)
                return t;
        }
    } catch (const SqlException&) {
        throw;
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const SqlTimeoutException&) {
        throw;
    } catch (const ValueOverflowException&) {
        throw;
    } catch (...) {
        Break();
        // A server that closes the connection after a fatal error has said
        // why; its message is the failure to report.
        if (fatal_ && !errors_.empty())
            throw SqlException(TakeErrors());
        throw;
    }
}

void Session::CheckStop(const std::stop_token& stop) {
    if (!stop.stop_requested())
        return;
    if (replyPending_ && open_ && !broken_) {
        try {
            SendAttention(WaitResult::Stopped);
            DrainAttention();
        } catch (const OperationCanceledException&) {
            throw;
        } catch (...) {
            Break();
        }
    }
    throw OperationCanceledException();
}

void Session::DrainReply() {
    const bool skip = SkipRows;
    SkipRows = true;
    try {
        while (replyPending_ && Next() != Token::End) {}
    } catch (...) {
        SkipRows = skip;
        throw;
    }
    SkipRows = skip;
}

int64_t Session::FinishReply() {
    int64_t total = -1;
    const bool skip = SkipRows;
    SkipRows = true;
    try {
        while (replyPending_) {
            Token t = Next();
            if (t == Token::End)
                break;
            if (t == Token::Done && done_.HasCount())
                total = (total < 0 ? 0 : total) + int64_t(done_.RowCount);
        }
    } catch (...) {
        SkipRows = skip;
        throw;
    }
    SkipRows = skip;
    if (!errors_.empty())
        throw SqlException(TakeErrors());
    return total;
}

bool Session::ReadOneToken(Token& out) {
    const uint8_t type = U8();
    switch (type) {
    case 0x81: {  // COLMETADATA
        const uint16_t count = U16();
        auto columns = std::make_shared<std::vector<ColumnMetadata>>();
        if (count != 0xFFFF) {
            columns->reserve(count);
            for (int i = 0; i < count; ++i)
                columns->push_back(ReadColumn(*this));
        }
        columns_ = std::move(columns);
        out = Token::Metadata;
        return true;
    }
    case 0xD1:
        ReadRow(false);
        out = Token::Row;
        return true;
    case 0xD2:
        ReadRow(true);
        out = Token::Row;
        return true;
    case 0xFD:
    case 0xFE:
    case 0xFF:
        done_.Kind = type;
        done_.Status = U16();
        done_.Command = U16();
        done_.RowCount = U64();
        if (done_.Status & DoneStatus::ServerError) {
            // The server failed without an ERROR token saying why; what the
            // command returned can not be trusted, nor can the connection.
            SqlError e;
            e.Class = FatalClass;
            e.Message = QStringLiteral(
                "A severe error occurred on the server while it ran the command; its results, "
                "if any, must be discarded. Open a new connection and try again.");
            errors_.push_back(std::move(e));
            fatal_ = true;
            errorTokenSeen_ = true;
        } else if ((done_.Status & DoneStatus::Error) && !(done_.Status & DoneStatus::Attention) && !errorTokenSeen_) {
            // A statement failed without an ERROR token saying why; it still failed.
            SqlError e;
            e.Class = InfoClass + 1;
            e.Message = QStringLiteral(
                "The server reported that a statement failed but gave no reason. Check the "
                "statement and the server's error log.");
            errors_.push_back(std::move(e));
            errorTokenSeen_ = true;
        }
        out = Token::Done;
        return true;
    case 0xAA: ReadMessageToken(true); return false;
    case 0xAB: ReadMessageToken(false); return false;
    case 0xE3: ReadEnvChange(); return false;
    case 0xAD: ReadLoginAck(); return false;
    case 0xAE:  // FEATUREEXTACK
        for (;;) {
            const uint8_t id = U8();
            if (id == 0xFF)
                break;
            // Only features the login asked for may be acknowledged.
            if (id != FeatureFedAuth || !fedAuthRequested_)
                ThrowProtocol(QStringLiteral("an acknowledgement of feature 0x%1, which was not asked for")
                                  .arg(id, 2, 16, QLatin1Char('0')));
            Skip(U32());
        }
        return false;
    case 0xEE: {  // FEDAUTHINFO
        const uint32_t length = U32();
        const QByteArray data = Bytes(length);
        if (data.size() < 4)
            ThrowProtocol(QStringLiteral("a FEDAUTHINFO without its count"));
        uint32_t count;
        std::memcpy(&count, data.constData(), 4);
        if (uint64_t(count) * 9 + 4 > uint64_t(data.size()))
            ThrowProtocol(QStringLiteral("a FEDAUTHINFO cut short"));
        for (uint32_t i = 0; i < count; ++i) {
            const char* entry = data.constData() + 4 + i * 9;
            uint32_t len, offset;
            std::memcpy(&len, entry + 1, 4);
            std::memcpy(&offset, entry + 5, 4);
            if (uint64_t(offset) + len > uint64_t(data.size()) || len % 2)
                ThrowProtocol(QStringLiteral("a FEDAUTHINFO entry outside the token"));
            QString value(reinterpret_cast<const QChar*>(data.constData() + offset), qsizetype(len / 2));
            if (entry[0] == 0x01)
                stsUrl_ = value;
            else if (entry[0] == 0x02)
                spn_ = value;
        }
        fedAuthInfo_ = true;
        return false;
    }
    case 0xED:  // SSPI
        sspiToken_ = Bytes(U16());
        sspiReceived_ = true;
        return false;
    case 0x79:
        returnStatus_ = I32();
        out = Token::ReturnStatus;
        return true;
    case 0xAC: {  // RETURNVALUE
        U16();
        BVarChar();
        U8();
        U32();
        U16();
        const TypeInfo t = ReadTypeInfo(*this);
        SkipValue(*this, t);
        out = Token::ReturnValue;
        return true;
    }
    case 0xA9:
    case 0xA5:
    case 0xA4: Skip(U16()); return false;  // ORDER, COLINFO, TABNAME
    case 0xE4: Skip(U32()); return false;  // SESSIONSTATE
    case 0x78: Skip(4); return false;      // OFFSET
    default: ThrowProtocol(QStringLiteral("a token of type 0x%1").arg(type, 2, 16, QLatin1Char('0')));
    }
}

void Session::ReadRow(bool nullBitmap) {
    if (!columns_)
        ThrowProtocol(QStringLiteral("a row before its column description"));
    const auto& columns = *columns_;
    const size_t n = columns.size();
    row_.resize(n);
    uint8_t bitmapSmall[64];
    std::vector<uint8_t> bitmapLarge;
    uint8_t* bitmap = nullptr;
    if (nullBitmap) {
        const size_t bytes = (n + 7) / 8;
        if (bytes > sizeof bitmapSmall) {
            bitmapLarge.resize(bytes);
            bitmap = bitmapLarge.data();
        } else {
            bitmap = bitmapSmall;
        }
        Read(bitmap, bytes);
    }
    std::optional<ValueOverflowException> failure;
    for (size_t i = 0; i < n; ++i) {
        if (bitmap && (bitmap[i / 8] >> (i % 8)) & 1) {
            row_[i] = DbNull{};
            continue;
        }
        if (SkipRows) {
            SkipValue(*this, columns[i].Type);
            continue;
        }
        try {
            row_[i] = ReadValue(*this, columns[i].Type, codecs_);
        } catch (const ValueOverflowException& e) {
            row_[i] = DbNull{};
            if (!failure)
                failure = e;
        } catch (const std::out_of_range&) {
            // The value's bytes were read; only the date type refused them.
            row_[i] = DbNull{};
            if (!failure)
                failure = ValueOverflowException(QStringLiteral(
                    "A date or time value read from the server is outside the years 1 to 9999. Convert the column "
                    "in the query."));
        }
    }
    if (failure)
        throw *failure;
}

void Session::ReadEnvChange() {
    const uint16_t length = U16();
    const QByteArray body = Bytes(length);
    MemorySource in(body);
    const uint8_t type = in.U8();
    switch (type) {
    case 1: database_ = in.BVarChar(); break;
    case 4: {
        bool ok = false;
        const uint size = in.BVarChar().toUInt(&ok);
        if (ok && size >= 512 && size <= 32767)
            packetSize_ = size;
        break;
    }
    case 7: {
        const uint8_t len = in.U8();
        if (len == 5) {
            collation_.Info = in.U32();
            collation_.SortId = in.U8();
        }
        break;
    }
    case 8: {
        const uint8_t len = in.U8();
        if (len != 8)
            ThrowProtocol(QStringLiteral("a transaction descriptor of %1 bytes").arg(len));
        transaction_ = in.U64();
        break;
    }
    case 9:
    case 10:
    case 12:
    case 17: transaction_ = 0; break;
    case 20: {
        in.U16();
        const uint8_t protocol = in.U8();
        const uint16_t port = in.U16();
        const QString server = in.UsVarChar();
        if (protocol != 0 || port == 0 || server.isEmpty())
            ThrowProtocol(QStringLiteral("a routing instruction without a TCP address"));
        routing_ = std::make_pair(ParseDataSource(server).Host, port);
        break;
    }
    default: break;
    }
}

void Session::ReadMessageToken(bool error) {
    U16();
    SqlError e;
    e.Number = I32();
    e.State = U8();
    e.Class = U8();
    e.Message = UsVarChar();
    e.Server = BVarChar();
    e.Procedure = BVarChar();
    e.LineNumber = I32();
    if (error)
        errorTokenSeen_ = true;
    // Severity 10 and below is information, whichever token carries it.
    if (error && e.Class > InfoClass) {
        // From severity 20 the server ends the connection after the message.
        if (e.Class >= FatalClass)
            fatal_ = true;
        errors_.push_back(std::move(e));
    } else if (InfoMessage) {
        InfoMessage(e);
    }
}

void Session::ReadLoginAck() {
    U16();
    U8();  // interface
    // Sent high byte first, unlike the version in LOGIN7.
    const uint32_t version = uint32_t(U16BE()) << 16 | U16BE();
    // 7.4 was asked for; SQL Server 2008 and 2008 R2 answer with 7.3, whose
    // replies this client reads alike. Anything else is refused rather than
    // misread.
    if (version != TdsVersion74 && version != 0x730B0003 && version != 0x730A0003)
        throw TdsException(QStringLiteral("The server answered in version %1 of the SQL Server protocol (TDS), which "
                                          "this program does not speak; it needs TDS 7.3 or 7.4 (SQL Server 2008 or "
                                          "later). Connect to a newer server.")
                               .arg(version, 8, 16, QLatin1Char('0')));
    BVarChar();
    const int major = U8(), minor = U8(), buildHi = U8(), buildLo = U8();
    serverVersion_ = QStringLiteral("%1.%2.%3")
                         .arg(major, 2, 10, QLatin1Char('0'))
                         .arg(minor, 2, 10, QLatin1Char('0'))
                         .arg(buildHi << 8 | buildLo, 4, 10, QLatin1Char('0'));
    loginAck_ = true;
}

}  // namespace Vantrel::Platform::Tds
