#include "tests/support/tds-peer/TdsPeer.h"

#include "tests/support/tds-peer/Wire.h"

#include <arpa/inet.h>
#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>
#include <gssapi/gssapi_krb5.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <time.h>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace Vantrel::Testing::TdsPeer {

using namespace Wire;
using Platform::DbNull;

Column ColumnOf(QString name, SqlType type, int length, bool nullable) {
    Column c;
    c.Name = std::move(name);
    c.Type = type;
    c.Length = length;
    c.Nullable = nullable;
    return c;
}

// ---- Reply builders ----------------------------------------------------------

Reply& Reply::Rows(ResultSet set) {
    Steps.emplace_back(std::move(set));
    return *this;
}
Reply& Reply::Error(Message error) {
    Steps.emplace_back(ErrorStep{std::move(error)});
    return *this;
}
Reply& Reply::Error(int32_t number, QString text, uint8_t severity, uint8_t state) {
    Message m;
    m.Number = number;
    m.Text = std::move(text);
    m.Class = severity;
    m.State = state;
    return Error(std::move(m));
}
Reply& Reply::Info(QString text, int32_t number) {
    Message m;
    m.Number = number;
    m.Text = std::move(text);
    m.Class = 0;
    Steps.emplace_back(InfoStep{std::move(m)});
    return *this;
}
Reply& Reply::Count(int64_t rows) {
    Steps.emplace_back(CountStep{rows});
    return *this;
}
Reply& Reply::Delay(std::chrono::milliseconds duration) {
    Steps.emplace_back(DelayStep{duration});
    return *this;
}
Reply& Reply::BeginTransaction() {
    Steps.emplace_back(TransactionStep::Begin);
    return *this;
}
Reply& Reply::CommitTransaction() {
    Steps.emplace_back(TransactionStep::Commit);
    return *this;
}
Reply& Reply::RollbackTransaction() {
    Steps.emplace_back(TransactionStep::Rollback);
    return *this;
}
Reply& Reply::ReturnStatus(int32_t value) {
    Steps.emplace_back(ReturnStatusStep{value});
    return *this;
}
Reply& Reply::OutputParameter(QString name, Column type, RowValue value) {
    Steps.emplace_back(OutputParameterStep{std::move(name), std::move(type), std::move(value)});
    return *this;
}
Reply& Reply::Disconnect() {
    Steps.emplace_back(DisconnectStep{});
    return *this;
}
Reply& Reply::Raw(QByteArray tokens) {
    Steps.emplace_back(RawStep{std::move(tokens)});
    return *this;
}
Reply& Reply::Stream(ResultSet rows, std::chrono::milliseconds longest, std::optional<Message> info) {
    Steps.emplace_back(StreamStep{std::move(rows), longest, std::move(info)});
    return *this;
}
Reply& Reply::Encoded(std::shared_ptr<const EncodedRows> rows) {
    const size_t count = rows ? rows->RowCount() : 0;
    return Encoded(std::move(rows), 0, count);
}
Reply& Reply::Encoded(std::shared_ptr<const EncodedRows> rows, size_t first, size_t count) {
    if (!rows)
        throw std::invalid_argument("An encoded result set is missing.");
    first = std::min(first, rows->RowCount());
    count = std::min(count, rows->RowCount() - first);
    Steps.emplace_back(EncodedStep{std::move(rows), first, count});
    return *this;
}
Reply& Reply::WithoutFinalDone() {
    FinalDone = false;
    return *this;
}

const char* KindName(RequestKind kind) {
    switch (kind) {
    case RequestKind::Batch: return "batch";
    case RequestKind::Rpc: return "rpc";
    case RequestKind::BulkLoad: return "bulk";
    case RequestKind::Transaction: return "transaction";
    }
    return "?";
}

// ---- shared state -------------------------------------------------------------

struct Peer::State {
    Options options;
    mutable std::mutex mu;
    mutable std::condition_variable changed;
    Handler handler;
    std::vector<LoginRecord> logins;
    std::vector<Request> requests;
    int attentions = 0;
    int connections = 0;

    int listenFd = -1;
    uint16_t port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptThread;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;  // set, under `mu`, once its time is in endedCpu
    };
    std::chrono::nanoseconds endedCpu{0};  // of threads that have ended (under `mu`)
    std::set<clockid_t> liveCpu;           // the CPU clocks of running threads (under `mu`)
    std::vector<Worker> workers;           // one per connection; finished ones are joined as new ones come
    std::set<int> openFds;
    SSL_CTX* tls = nullptr;
    std::atomic<uint64_t> nextDescriptor{1};

    ~State() {
        if (tls)
            SSL_CTX_free(tls);
    }
};

namespace {

enum PacketType : uint8_t {
    PBatch = 0x01,
    PRpc = 0x03,
    PReply = 0x04,
    PAttention = 0x06,
    PBulk = 0x07,
    PFedAuthToken = 0x08,
    PTransaction = 0x0E,
    PLogin7 = 0x10,
    PSspi = 0x11,
    PPrelogin = 0x12,
};

enum Token : uint8_t {
    TkReturnStatus = 0x79,
    TkColMetadata = 0x81,
    TkError = 0xAA,
    TkInfo = 0xAB,
    TkReturnValue = 0xAC,
    TkLoginAck = 0xAD,
    TkFeatureExtAck = 0xAE,
    TkRow = 0xD1,
    TkNbcRow = 0xD2,
    TkEnvChange = 0xE3,
    TkSspi = 0xED,
    TkFedAuthInfo = 0xEE,
    TkDone = 0xFD,
    TkDoneProc = 0xFE,
    TkDoneInProc = 0xFF,
};

enum DoneStatus : uint16_t { DoneMore = 0x01, DoneError = 0x02, DoneInXact = 0x04, DoneCount = 0x10, DoneAttn = 0x20 };

struct Closed {};  // the connection is gone (or must be dropped)

std::chrono::nanoseconds CpuOf(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0)
        return {};
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Counts the processor time of the thread it lives on into the peer's total.
class CpuAccount {
public:
    explicit CpuAccount(Peer::State& st) : st_(st) {
        std::lock_guard lock(st_.mu);
        if (pthread_getcpuclockid(pthread_self(), &clock_) == 0)
            st_.liveCpu.insert(clock_);
    }
    ~CpuAccount() {
        std::lock_guard lock(st_.mu);
        st_.liveCpu.erase(clock_);
        st_.endedCpu += CpuOf(CLOCK_THREAD_CPUTIME_ID);
    }
    CpuAccount(const CpuAccount&) = delete;
    CpuAccount& operator=(const CpuAccount&) = delete;

private:
    Peer::State& st_;
    clockid_t clock_{};
};

// VANTREL_TDS_PEER_TRACE=1 prints the header of every packet received (never
// its contents) to standard error.
bool Tracing() {
    static const bool on = std::getenv("VANTREL_TDS_PEER_TRACE") != nullptr;
    return on;
}

QString WellKnownProcedure(uint16_t id) {
    static const char* names[] = {nullptr,
                                  "sp_cursor",
                                  "sp_cursoropen",
                                  "sp_cursorprepare",
                                  "sp_cursorexecute",
                                  "sp_cursorprepexec",
                                  "sp_cursorunprepare",
                                  "sp_cursorfetch",
                                  "sp_cursoroption",
                                  "sp_cursorclose",
                                  "sp_executesql",
                                  "sp_prepare",
                                  "sp_execute",
                                  "sp_prepexec",
                                  "sp_prepexecrpc",
                                  "sp_unprepare"};
    if (id >= 1 && id < sizeof names / sizeof names[0])
        return QString::fromLatin1(names[id]);
    return QStringLiteral("proc#%1").arg(id);
}

void WriteMessageToken(Writer& w, uint8_t token, const Message& m, const QString& server) {
    w.U8(token);
    int at = w.Size();
    w.U16(0);
    w.U32(uint32_t(m.Number));
    w.U8(m.State);
    w.U8(m.Class);
    w.UsVarChar(m.Text);
    w.BVarChar(server);
    w.BVarChar(m.Procedure);
    w.U32(uint32_t(m.Line));
    w.PatchU16(at, uint16_t(w.Size() - at - 2));
}

void WriteEnvChange(Writer& w, uint8_t type, const QByteArray& newValue, const QByteArray& oldValue) {
    w.U8(TkEnvChange);
    w.U16(uint16_t(1 + newValue.size() + oldValue.size()));
    w.U8(type);
    w.Bytes(newValue);
    w.Bytes(oldValue);
}

QByteArray BVarCharBytes(const QString& s) {
    Writer w;
    w.BVarChar(s);
    return w.data;
}

QByteArray BVarByteBytes(const QByteArray& b) {
    Writer w;
    w.BVarByte(b);
    return w.data;
}

QByteArray DescriptorBytes(uint64_t d) {
    Writer w;
    w.U64(d);
    return w.data;
}

void WriteDone(Writer& w, uint8_t token, uint16_t status, uint16_t curCmd, uint64_t rows) {
    w.U8(token);
    w.U16(status);
    w.U16(curCmd);
    w.U64(rows);
}

void WriteColMetadata(Writer& w, const std::vector<Column>& cols) {
    w.U8(TkColMetadata);
    w.U16(uint16_t(cols.size()));
    for (const Column& c : cols) {
        w.U32(UserType(c));
        w.U16(ColumnFlags(c));
        WriteTypeInfo(w, c, MetadataContext::Result);
        w.BVarChar(c.Name);
    }
}

void WriteRow(Writer& w, const std::vector<Column>& cols, const std::vector<RowValue>& row, bool nbc) {
    if (row.size() != cols.size())
        throw std::invalid_argument("A scripted row has " + std::to_string(row.size()) + " values for " +
                                    std::to_string(cols.size()) + " columns; give one value per column.");
    bool anyNull = false;
    for (const RowValue& v : row)
        anyNull = anyNull || IsNull(v);
    if (nbc && anyNull) {
        w.U8(TkNbcRow);
        QByteArray bitmap((cols.size() + 7) / 8, '\0');
        for (size_t i = 0; i < row.size(); ++i)
            if (IsNull(row[i]))
                bitmap[qsizetype(i / 8)] = char(uint8_t(bitmap[qsizetype(i / 8)]) | (1u << (i % 8)));
        w.Bytes(bitmap);
        for (size_t i = 0; i < row.size(); ++i)
            if (!IsNull(row[i]))
                WriteValue(w, cols[i], row[i]);
        return;
    }
    w.U8(TkRow);
    for (size_t i = 0; i < row.size(); ++i)
        WriteValue(w, cols[i], row[i]);
}

// Reads ALL_HEADERS and returns the transaction descriptor it carries.
uint64_t ReadAllHeaders(Reader& r) {
    int start = r.Pos();
    uint32_t total = r.U32();
    if (total < 4 || total > uint32_t(r.Remaining() + 4))
        throw ProtocolError("The request's ALL_HEADERS is damaged.");
    uint64_t descriptor = 0;
    while (r.Pos() < start + int(total)) {
        int at = r.Pos();
        uint32_t len = r.U32();
        uint16_t type = r.U16();
        if (len < 6)
            throw ProtocolError("A request header is damaged.");
        if (type == 2)
            descriptor = r.U64();
        r.Seek(at + int(len));
    }
    r.Seek(start + int(total));
    return descriptor;
}

QString GssMessage(OM_uint32 major, OM_uint32 minor) {
    QString text;
    for (auto [code, type] : {std::pair{major, GSS_C_GSS_CODE}, std::pair{minor, GSS_C_MECH_CODE}}) {
        OM_uint32 ctx = 0, min2 = 0;
        do {
            gss_buffer_desc buf{};
            if (gss_display_status(&min2, code, type, GSS_C_NO_OID, &ctx, &buf) != GSS_S_COMPLETE)
                break;
            text += QString::fromUtf8(static_cast<const char*>(buf.value), qsizetype(buf.length)) + u' ';
            gss_release_buffer(&min2, &buf);
        } while (ctx != 0);
    }
    return text.trimmed();
}

// ---- one connection ---------------------------------------------------------------

class Connection {
public:
    Connection(Peer::State& st, int fd, int id) : st_(st), fd_(fd), id_(id) {}
    ~Connection() {
        if (ssl_)
            SSL_free(ssl_);
        if (gssCtx_ != GSS_C_NO_CONTEXT) {
            OM_uint32 minor;
            gss_delete_sec_context(&minor, &gssCtx_, GSS_C_NO_BUFFER);
        }
    }

    void Run() {
        bool served = false;
        try {
            if (Login()) {
                served = true;
                Serve();
            }
        } catch (const Closed&) {
        } catch (const std::exception&) {
            // A damaged message or a lost socket ends the connection.
        }
        if (served && st_.options.ConnectionEnded)
            st_.options.ConnectionEnded(id_);
    }

private:
    // ---- byte stream (plain or TLS) ----

    void SendRaw(const char* p, size_t n) {
        while (n > 0) {
            ssize_t k = ::send(fd_, p, n, MSG_NOSIGNAL);
            if (k < 0 && errno == EINTR)
                continue;
            if (k <= 0)
                throw Closed{};
            p += k;
            n -= size_t(k);
        }
    }

    // Some bytes from the socket into `buf`; false at end of stream.
    bool RecvSome(char* buf, size_t cap, size_t& got) {
        for (;;) {
            ssize_t k = ::recv(fd_, buf, cap, 0);
            if (k < 0 && errno == EINTR)
                continue;
            if (k <= 0)
                return false;
            got = size_t(k);
            return true;
        }
    }

    void DrainTlsOutput() {
        // Large enough for the records of a whole packet, sent at once.
        if (tlsOut_.empty())
            tlsOut_.resize(64 * 1024);
        int n;
        while ((n = BIO_read(wbio_, tlsOut_.data(), int(tlsOut_.size()))) > 0)
            SendRaw(tlsOut_.data(), size_t(n));
    }

    QByteArray TakeTlsOutput() {
        QByteArray out;
        char buf[16384];
        int n;
        while ((n = BIO_read(wbio_, buf, sizeof buf)) > 0)
            out.append(buf, n);
        return out;
    }

    void ReadExact(char* p, size_t n) {
        while (n > 0) {
            if (!tlsOn_) {
                size_t got = 0;
                if (!RecvSome(p, n, got))
                    throw Closed{};
                p += got;
                n -= got;
                continue;
            }
            int k = SSL_read(ssl_, p, int(std::min<size_t>(n, 1 << 30)));
            if (k > 0) {
                p += k;
                n -= size_t(k);
                continue;
            }
            int err = SSL_get_error(ssl_, k);
            if (err != SSL_ERROR_WANT_READ)
                throw Closed{};
            DrainTlsOutput();
            char buf[16384];
            size_t got = 0;
            if (!RecvSome(buf, sizeof buf, got))
                throw Closed{};
            BIO_write(rbio_, buf, int(got));
        }
    }

    void WriteStream(const QByteArray& b) {
        if (!tlsOn_) {
            SendRaw(b.constData(), size_t(b.size()));
            return;
        }
        if (SSL_write(ssl_, b.constData(), int(b.size())) <= 0)
            throw Closed{};
        DrainTlsOutput();
    }

    bool InputPending(int timeoutMs) {
        if (tlsOn_ && (SSL_pending(ssl_) > 0 || BIO_ctrl_pending(rbio_) > 0))
            return true;
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) > 0;
    }

    // ---- packets ----

    struct MessageIn {
        uint8_t type = 0;
        uint8_t status = 0;
        QByteArray payload;
        uint32_t largest = 0;           // length of the largest packet, header included
        std::vector<uint32_t> lengths;  // of every packet, header included
    };

    MessageIn ReadMessage() {
        if (!queued_.empty()) {
            MessageIn m = std::move(queued_.front());
            queued_.pop_front();
            return m;
        }
        MessageIn m;
        while (!ReadPacket(m)) {}
        return m;
    }

    // Reads the next packet of `m` (the first sets its type and status) and
    // appends its payload; true when it ends the message.
    bool ReadPacket(MessageIn& m) {
        char h[8];
        ReadExact(h, 8);
        uint8_t type = uint8_t(h[0]);
        uint8_t status = uint8_t(h[1]);
        uint16_t len = uint16_t((uint8_t(h[2]) << 8) | uint8_t(h[3]));
        if (Tracing())
            std::fprintf(stderr, "tds-peer: connection %d packet type 0x%02x status 0x%02x length %u%s\n", id_, type,
                         status, len, tlsOn_ ? " (TLS)" : "");
        if (len < 8)
            throw ProtocolError("A packet is shorter than its header.");
        if (m.lengths.empty()) {
            m.type = type;
            m.status = status;
        }
        m.largest = std::max<uint32_t>(m.largest, len);
        m.lengths.push_back(len);
        const qsizetype at = m.payload.size();
        m.payload.resize(at + len - 8);
        if (len > 8)
            ReadExact(m.payload.data() + at, len - 8);
        return status & 0x01;
    }

    void SendPacket(uint8_t type, const char* data, size_t n, bool eom, bool raw) {
        QByteArray& p = packetOut_;
        p.resize(qsizetype(n + 8));
        p[0] = char(type);
        p[1] = char(eom ? 0x01 : 0x00);
        p[2] = char((n + 8) >> 8);
        p[3] = char((n + 8) & 0xFF);
        p[4] = char(0x00);
        p[5] = char(0x34 + (id_ & 0x7F));  // SPID
        p[6] = char(packetId_++);
        p[7] = char(0);
        if (n > 0)
            std::memcpy(p.data() + 8, data, n);
        if (raw)
            SendRaw(p.constData(), size_t(p.size()));
        else
            WriteStream(p);
    }

    void SendMessage(uint8_t type, const QByteArray& payload, bool raw = false) {
        size_t max = packetSize_ - 8;
        size_t at = 0;
        do {
            size_t n = std::min(max, size_t(payload.size()) - at);
            SendPacket(type, payload.constData() + at, n, at + n >= size_t(payload.size()), raw);
            at += n;
        } while (at < size_t(payload.size()));
    }

    // A reply message written token by token; full packets leave as they fill.
    class Output {
    public:
        explicit Output(Connection& c) : c_(c) {}
        Writer w;
        void Pump() {
            size_t max = c_.packetSize_ - 8;
            while (size_t(w.data.size()) > max) {
                c_.SendPacket(PReply, w.data.constData(), max, false, false);
                w.data.remove(0, qsizetype(max));
            }
        }
        void Flush() {  // send what there is without ending the message
            Pump();
            if (!w.data.isEmpty()) {
                c_.SendPacket(PReply, w.data.constData(), size_t(w.data.size()), false, false);
                w.data.clear();
            }
        }
        void End() {
            Pump();
            c_.SendPacket(PReply, w.data.constData(), size_t(w.data.size()), true, false);
            w.data.clear();
        }
        // Appends bytes held elsewhere: full packets go straight from them.
        void Append(QByteArrayView bytes) {
            const size_t max = c_.packetSize_ - 8;
            const char* data = bytes.data();
            size_t n = size_t(bytes.size());
            if (!w.data.isEmpty()) {
                const size_t take = std::min(n, max - std::min(max, size_t(w.data.size())));
                w.data.append(data, qsizetype(take));
                data += take;
                n -= take;
                if (n == 0)
                    return;
                Pump();
                if (!w.data.isEmpty()) {  // a full packet waits for what follows
                    c_.SendPacket(PReply, w.data.constData(), size_t(w.data.size()), false, false);
                    w.data.clear();
                }
            }
            // Like Pump, the last full packet waits: the message's end may follow.
            while (n > max) {
                c_.SendPacket(PReply, data, max, false, false);
                data += max;
                n -= max;
            }
            w.data.append(data, qsizetype(n));
        }

    private:
        Connection& c_;
    };

    // ---- login ----

    QByteArray PreloginReply(uint8_t encryption, bool fedAuthAsked) {
        struct Opt {
            uint8_t token;
            QByteArray data;
        };
        QByteArray version("\x10\x00\x03\xE8\x00\x00", 6);  // 16.0.1000
        std::vector<Opt> opts = {{0, version},
                                 {1, QByteArray(1, char(encryption))},
                                 {2, QByteArray(1, '\0')},
                                 {3, QByteArray()},
                                 {4, QByteArray(1, '\0')}};
        if (fedAuthAsked)
            opts.push_back(
                {6, QByteArray(1, st_.options.FedAuth && st_.options.FedAuth->RequiredInPrelogin ? '\x01' : '\x00')});
        Writer w;
        int offset = int(opts.size()) * 5 + 1;
        for (const Opt& o : opts) {
            w.U8(o.token);
            w.U16BE(uint16_t(offset));
            w.U16BE(uint16_t(o.data.size()));
            offset += int(o.data.size());
        }
        w.U8(0xFF);
        for (const Opt& o : opts)
            w.Bytes(o.data);
        return w.data;
    }

    // Options::Endless: full packets of `type` that never end the message,
    // then silence until the client goes.
    [[noreturn]] void SendEndlessMessage(uint8_t type) {
        constexpr size_t Flood = size_t(64) << 20;
        const QByteArray filler(qsizetype(packetSize_ - 8), '\0');
        for (size_t sent = 0; sent < Flood && !st_.stopping; sent += size_t(filler.size()))
            SendPacket(type, filler.constData(), size_t(filler.size()), false, true);
        char byte;
        size_t got = 0;
        while (!st_.stopping && RecvSome(&byte, 1, got)) {}
        throw Closed{};
    }

    void Handshake() {
        ssl_ = SSL_new(st_.tls);
        rbio_ = BIO_new(BIO_s_mem());
        wbio_ = BIO_new(BIO_s_mem());
        SSL_set_bio(ssl_, rbio_, wbio_);
        SSL_set_accept_state(ssl_);
        for (;;) {
            int rc = SSL_do_handshake(ssl_);
            QByteArray out = TakeTlsOutput();
            if (!out.isEmpty())
                SendMessage(PPrelogin, out, true);
            if (rc == 1)
                break;
            int err = SSL_get_error(ssl_, rc);
            if (err != SSL_ERROR_WANT_READ)
                throw Closed{};
            MessageIn m = ReadMessage();
            if (m.type != PPrelogin)
                throw Closed{};
            if (st_.options.Endless == EndlessMessage::TlsHandshake)
                SendEndlessMessage(PPrelogin);
            BIO_write(rbio_, m.payload.constData(), int(m.payload.size()));
        }
        tlsOn_ = true;
    }

    void DropTls() {
        tlsOn_ = false;
        SSL_free(ssl_);
        ssl_ = nullptr;
        rbio_ = wbio_ = nullptr;
    }

    void Refuse(const Message& m) {
        Output out(*this);
        WriteMessageToken(out.w, TkError, m, st_.options.ServerName);
        WriteDone(out.w, TkDone, DoneError, 0, 0);
        out.End();
    }

    bool Login() {
        const Options& o = st_.options;
        MessageIn pre = ReadMessage();
        if (pre.type != PPrelogin)
            return false;
        Reader pr(pre.payload);
        uint8_t clientEnc = 2;
        bool fedAuthAsked = false;
        for (;;) {
            uint8_t token = pr.U8();
            if (token == 0xFF)
                break;
            uint16_t off = pr.U16BE(), len = pr.U16BE();
            if (off + len > pre.payload.size())
                throw ProtocolError("A PRELOGIN option lies outside the message.");
            if (token == 1 && len >= 1)
                clientEnc = uint8_t(pre.payload[off]);
            if (token == 6)
                fedAuthAsked = true;
        }
        record_.ClientEncryption = clientEnc;
        if (o.Endless == EndlessMessage::PreloginReply)
            SendEndlessMessage(PReply);
        bool hasCert = st_.tls != nullptr;
        uint8_t enc = 2;  // answer
        enum { None, LoginOnly, Full } mode = None;
        uint8_t c = clientEnc & 0x0F;
        if (!hasCert) {
            enc = 2;
        } else if (c == 2) {
            enc = o.RequireEncryption ? 3 : 2;
        } else if (c == 0) {
            enc = o.RequireEncryption ? 3 : 0;
            mode = o.RequireEncryption ? Full : LoginOnly;
        } else {
            enc = 1;
            mode = Full;
        }
        SendMessage(PReply, PreloginReply(enc, fedAuthAsked));
        if (mode == None && o.RequireEncryption)
            return false;
        if (mode != None)
            Handshake();

        MessageIn login = ReadMessage();
        if (login.type != PLogin7)
            return false;
        record_.Encrypted = tlsOn_;
        if (mode == LoginOnly)
            DropTls();
        return Authenticate(login.payload);
    }

    bool Authenticate(const QByteArray& p) {
        const Options& o = st_.options;
        Reader r(p);
        r.U32();  // length
        uint32_t tdsVersion = r.U32();
        uint32_t packetSize = r.U32();
        r.Seek(24);
        r.U8();  // OptionFlags1
        uint8_t flags2 = r.U8();
        uint8_t typeFlags = r.U8();
        uint8_t flags3 = r.U8();
        auto field = [&](int at) -> std::pair<int, int> {
            r.Seek(at);
            int off = r.U16();
            int len = r.U16();
            return {off, len};
        };
        auto text = [&](int at) {
            auto [off, len] = field(at);
            if (len == 0)
                return QString();
            r.Seek(off);
            return r.Utf16(len);
        };
        LoginRecord& rec = record_;
        rec.Connection = id_;
        rec.TdsVersion = tdsVersion;
        rec.PacketSize = packetSize;
        rec.HostName = text(36);
        rec.User = text(40);
        QString password;
        {
            auto [off, len] = field(44);
            r.Seek(off);
            QByteArray b = r.Bytes(len * 2);
            for (char& ch : b) {
                uint8_t x = uint8_t(ch) ^ 0xA5;
                ch = char(uint8_t((x << 4) | (x >> 4)));
            }
            password = FromUtf16(b);
        }
        rec.ApplicationName = text(48);
        rec.ServerName = text(52);
        rec.Language = text(64);
        rec.Database = text(68);
        rec.ReadOnlyIntent = (typeFlags & 0x20) != 0;
        auto [sspiOff, sspiLen16] = field(78);
        uint32_t sspiLen = uint32_t(sspiLen16);
        if (sspiLen16 == 0xFFFF) {
            r.Seek(90);
            sspiLen = r.U32();
        }

        // Feature extensions.
        bool fedAuth = false;
        QString token;
        bool tokenInLogin = false;
        if (flags3 & 0x10) {
            auto [extOff, extLen] = field(56);
            if (extLen >= 4) {
                r.Seek(extOff);
                uint32_t featOff = r.U32();
                r.Seek(int(featOff));
                for (;;) {
                    uint8_t id = r.U8();
                    if (id == 0xFF)
                        break;
                    uint32_t len = r.U32();
                    int end = r.Pos() + int(len);
                    if (id == 0x02 && len >= 1) {
                        fedAuth = true;
                        uint8_t opts = r.U8();
                        rec.FedAuthLibrary = uint8_t(opts >> 1);
                        rec.FedAuthEcho = (opts & 0x01) != 0;
                        if (rec.FedAuthLibrary == 1) {
                            uint32_t tlen = r.U32();
                            token = FromUtf16(r.Bytes(tlen));
                            tokenInLogin = true;
                        } else if (rec.FedAuthLibrary == 2 && len >= 2) {
                            rec.FedAuthWorkflow = r.U8();
                        }
                    }
                    r.Seek(end);
                }
            }
        }

        QByteArray finalSspi;
        bool ok = false;
        Message refusal;
        refusal.Number = 18456;
        refusal.Class = 14;
        if (fedAuth) {
            rec.Authentication = AuthenticationKind::AccessToken;
            refusal.Text = QStringLiteral("Login failed for user '<token-identified principal>'.");
            if (o.FedAuth && !tokenInLogin && rec.FedAuthLibrary == 2) {
                SendFedAuthInfo();
                MessageIn m = ReadMessage();
                if (m.type != PFedAuthToken)
                    throw ProtocolError("The client did not send its access token.");
                Reader tr(m.payload);
                tr.U32();  // DataLen
                uint32_t tlen = tr.U32();
                token = FromUtf16(tr.Bytes(tlen));
                tokenInLogin = true;
            }
            ok = o.FedAuth && tokenInLogin && token == o.FedAuth->ExpectedToken;
        } else if (flags2 & 0x80) {
            rec.Authentication = AuthenticationKind::Integrated;
            refusal.Number = 18452;
            refusal.Text = QStringLiteral(
                "Login failed. The login is from an untrusted domain and cannot be used with Integrated "
                "authentication.");
            if (o.Kerberos && sspiLen > 0) {
                r.Seek(sspiOff);
                ok = AcceptGss(r.Bytes(sspiLen), finalSspi);
            }
        } else {
            rec.Authentication = AuthenticationKind::SqlLogin;
            refusal.Text = QStringLiteral("Login failed for user '%1'.").arg(rec.User);
            for (const SqlLogin& l : o.Logins)
                if (l.User.compare(rec.User, Qt::CaseInsensitive) == 0 && l.Password == password)
                    ok = true;
        }
        if (ok && o.Admit) {
            if (std::optional<Message> refused = o.Admit(rec)) {
                ok = false;
                refusal = std::move(*refused);
            }
        }
        rec.Accepted = ok;
        {
            std::lock_guard lock(st_.mu);
            st_.logins.push_back(rec);
        }
        st_.changed.notify_all();
        if (!ok) {
            Refuse(refusal);
            return false;
        }

        uint32_t granted =
            o.PacketSize != 0 ? o.PacketSize : std::clamp<uint32_t>(packetSize == 0 ? 4096 : packetSize, 512, 32767);
        if (o.LoginReplyTokens) {
            SendMessage(PReply, *o.LoginReplyTokens);
            return true;
        }
        QString database = rec.Database.isEmpty() ? o.Database : rec.Database;
        Output out(*this);
        Writer& w = out.w;
        WriteEnvChange(w, 1, BVarCharBytes(database), BVarCharBytes(QStringLiteral("master")));
        Message info;
        info.Class = 0;
        info.Number = 5701;
        info.State = 2;
        info.Text = QStringLiteral("Changed database context to '%1'.").arg(database);
        WriteMessageToken(w, TkInfo, info, o.ServerName);
        WriteEnvChange(w, 7, BVarByteBytes(Collation(1252)), BVarByteBytes({}));
        WriteEnvChange(w, 2, BVarCharBytes(QStringLiteral("us_english")), BVarCharBytes({}));
        info.Number = 5703;
        info.State = 1;
        info.Text = QStringLiteral("Changed language setting to us_english.");
        WriteMessageToken(w, TkInfo, info, o.ServerName);
        WriteEnvChange(w, 4, BVarCharBytes(QString::number(granted)), BVarCharBytes(QString::number(packetSize_)));
        if (!finalSspi.isEmpty()) {
            w.U8(TkSspi);
            w.U16(uint16_t(finalSspi.size()));
            w.Bytes(finalSspi);
        }
        // LOGINACK
        w.U8(TkLoginAck);
        int at = w.Size();
        w.U16(0);
        w.U8(1);  // T-SQL
        w.U32BE(std::min<uint32_t>(tdsVersion, 0x74000004));
        w.BVarChar(QStringLiteral("Microsoft SQL Server"));
        w.Bytes(QByteArray("\x10\x00\x03\xE8", 4));
        w.PatchU16(at, uint16_t(w.Size() - at - 2));
        if (fedAuth) {
            w.U8(TkFeatureExtAck);
            w.U8(0x02);
            w.U32(0);
            w.U8(0xFF);
        }
        if (o.Routing) {
            Writer route;
            route.U8(0);  // TCP
            route.U16(o.Routing->Port);
            route.UsVarChar(o.Routing->Host);
            Writer nv;
            nv.U16(uint16_t(route.Size()));
            nv.Bytes(route.data);
            WriteEnvChange(w, 20, nv.data, QByteArray(2, '\0'));
        }
        WriteDone(w, TkDone, 0, 0, 0);
        out.End();
        packetSize_ = granted;
        return !o.Routing;  // a routed client goes elsewhere
    }

    void SendFedAuthInfo() {
        const FedAuthOptions& f = *st_.options.FedAuth;
        QByteArray sts = ToUtf16(f.StsUrl), spn = ToUtf16(f.Spn);
        Writer body;
        body.U32(2);
        uint32_t dataAt = 4 + 2 * 9;
        body.U8(0x01);
        body.U32(uint32_t(sts.size()));
        body.U32(dataAt);
        body.U8(0x02);
        body.U32(uint32_t(spn.size()));
        body.U32(dataAt + uint32_t(sts.size()));
        body.Bytes(sts);
        body.Bytes(spn);
        Writer w;
        w.U8(TkFedAuthInfo);
        w.U32(uint32_t(body.Size()));
        w.Bytes(body.data);
        SendMessage(PReply, w.data);
    }

    bool AcceptGss(QByteArray in, QByteArray& finalToken) {
        const KerberosOptions& k = *st_.options.Kerberos;
        OM_uint32 minor = 0;
        gss_name_t desired = GSS_C_NO_NAME;
        if (!k.ServicePrincipal.isEmpty()) {
            QByteArray n = k.ServicePrincipal.toUtf8();
            gss_buffer_desc nb{size_t(n.size()), n.data()};
            if (gss_import_name(&minor, &nb, GSS_KRB5_NT_PRINCIPAL_NAME, &desired) != GSS_S_COMPLETE)
                return false;
        }
        QByteArray keytab = k.Keytab.toLocal8Bit();
        gss_key_value_element_desc el{"keytab", keytab.constData()};
        gss_key_value_set_desc store{1, &el};
        gss_cred_id_t cred = GSS_C_NO_CREDENTIAL;
        OM_uint32 major = gss_acquire_cred_from(&minor, desired, GSS_C_INDEFINITE, GSS_C_NO_OID_SET, GSS_C_ACCEPT,
                                                &store, &cred, nullptr, nullptr);
        if (desired != GSS_C_NO_NAME)
            gss_release_name(&minor, &desired);
        if (GSS_ERROR(major)) {
            gssError_ = GssMessage(major, minor);
            return false;
        }
        bool ok = false;
        for (;;) {
            gss_buffer_desc inBuf{size_t(in.size()), in.data()};
            gss_buffer_desc outBuf{};
            gss_name_t src = GSS_C_NO_NAME;
            major = gss_accept_sec_context(&minor, &gssCtx_, cred, &inBuf, GSS_C_NO_CHANNEL_BINDINGS, &src, nullptr,
                                           &outBuf, nullptr, nullptr, nullptr);
            QByteArray out(static_cast<const char*>(outBuf.value), qsizetype(outBuf.length));
            gss_release_buffer(&minor, &outBuf);
            if (GSS_ERROR(major)) {
                gssError_ = GssMessage(major, minor);
                if (src != GSS_C_NO_NAME)
                    gss_release_name(&minor, &src);
                break;
            }
            if (major & GSS_S_CONTINUE_NEEDED) {
                if (src != GSS_C_NO_NAME)
                    gss_release_name(&minor, &src);
                Writer w;
                w.U8(TkSspi);
                w.U16(uint16_t(out.size()));
                w.Bytes(out);
                SendMessage(PReply, w.data);
                MessageIn m = ReadMessage();
                if (m.type != PSspi)
                    break;
                in = m.payload;
                continue;
            }
            gss_buffer_desc nameBuf{};
            if (gss_display_name(&minor, src, &nameBuf, nullptr) == GSS_S_COMPLETE) {
                record_.Principal =
                    QString::fromUtf8(static_cast<const char*>(nameBuf.value), qsizetype(nameBuf.length));
                gss_release_buffer(&minor, &nameBuf);
            }
            gss_release_name(&minor, &src);
            finalToken = out;
            ok = true;
            break;
        }
        gss_release_cred(&minor, &cred);
        return ok;
    }

    // ---- requests ----

    void Serve() {
        for (;;) {
            MessageIn m;
            bool whole = true;
            if (!queued_.empty()) {
                m = std::move(queued_.front());
                queued_.pop_front();
            } else {
                // A bulk load is read as it arrives; other messages whole.
                whole = ReadPacket(m);
                while (!whole && m.type != PBulk)
                    whole = ReadPacket(m);
            }
            if (m.type == PBulk) {
                Bulk(m, whole);
                continue;
            }
            largestPacket_ = m.largest;
            packetLengths_ = m.lengths;
            switch (m.type) {
            case PBatch: Batch(m.payload); break;
            case PRpc: Rpc(m.payload); break;
            case PTransaction: Transaction(m.payload); break;
            case PAttention: {
                CountAttention();
                DelayAttentionAck();
                Output out(*this);
                WriteDone(out.w, TkDone, DoneAttn, 0, 0);
                out.End();
                break;
            }
            default: return;  // not something a logged-in client sends
            }
        }
    }

    void Record(const Request& r) {
        {
            std::lock_guard lock(st_.mu);
            st_.requests.push_back(r);
        }
        st_.changed.notify_all();
    }

    Reply Handle(const Request& r) {
        Record(r);
        Handler h;
        {
            std::lock_guard lock(st_.mu);
            h = st_.handler;
        }
        if (!h)
            return Reply();
        try {
            return h(r);
        } catch (const std::exception& e) {
            return Reply().Error(50000, QString::fromUtf8(e.what()));
        }
    }

    // A request of this connection as the log records it.
    Request NewRequest(RequestKind kind) const {
        Request req;
        req.Kind = kind;
        req.Connection = id_;
        req.LargestPacket = largestPacket_;
        req.PacketLengths = packetLengths_;
        return req;
    }

    void Batch(const QByteArray& p) {
        Reader r(p);
        Request req = NewRequest(RequestKind::Batch);
        req.TransactionDescriptor = ReadAllHeaders(r);
        req.Sql = FromUtf16(r.Bytes(r.Remaining()));
        Output out(*this);
        Send(out, Handle(req), Mode::Batch, true, 0);
    }

    void Rpc(const QByteArray& p) {
        Reader r(p);
        uint64_t descriptor = ReadAllHeaders(r);
        Output out(*this);
        while (!r.AtEnd()) {
            Request req = NewRequest(RequestKind::Rpc);
            req.TransactionDescriptor = descriptor;
            uint16_t nameLen = r.U16();
            req.Procedure = nameLen == 0xFFFF ? WellKnownProcedure(r.U16()) : r.Utf16(nameLen);
            r.U16();  // option flags
            while (!r.AtEnd()) {
                uint8_t next = r.Peek();
                if (next == 0xFF || next == 0xFE || next == 0x80)
                    break;
                Parameter prm;
                prm.Name = r.BVarChar();
                uint8_t status = r.U8();
                prm.Output = (status & 0x01) != 0;
                prm.Type = ReadTypeInfo(r, MetadataContext::Parameter);
                prm.Value = ReadValue(r, prm.Type, MetadataContext::Parameter);
                req.Parameters.push_back(std::move(prm));
            }
            int statementAt = -1;
            if (req.Procedure.compare(u"sp_executesql", Qt::CaseInsensitive) == 0)
                statementAt = 0;
            if (req.Procedure.compare(u"sp_prepexec", Qt::CaseInsensitive) == 0 ||
                req.Procedure.compare(u"sp_prepare", Qt::CaseInsensitive) == 0)
                statementAt = 2;
            if (statementAt >= 0 && size_t(statementAt) < req.Parameters.size())
                if (auto s = std::get_if<QString>(&req.Parameters[size_t(statementAt)].Value))
                    req.Sql = *s;
            bool last = r.AtEnd();
            if (!last)
                r.U8();  // batch separator
            last = last || r.AtEnd();
            if (!Send(out, Handle(req), Mode::Rpc, last, 0))
                return;
        }
    }

    // Reads one token of a bulk load into `req`. Truncated when the bytes end
    // inside it (nothing is then added to `req`).
    void ReadBulkToken(Reader& r, Request& req) {
        uint8_t token = r.U8();
        if (token == TkColMetadata) {
            uint16_t count = r.U16();
            req.BulkColumns.clear();
            if (count == 0xFFFF)
                return;
            for (int i = 0; i < count; ++i) {
                r.U32();  // user type
                uint16_t flags = r.U16();
                Column c = ReadTypeInfo(r, MetadataContext::Bulk);
                c.Identity = (flags & 0x10) != 0;
                c.Name = r.BVarChar();
                req.BulkColumns.push_back(std::move(c));
            }
        } else if (token == TkRow || token == TkNbcRow) {
            const size_t n = req.BulkColumns.size();
            QByteArray bitmap;
            if (token == TkNbcRow)
                bitmap = r.Bytes(qsizetype((n + 7) / 8));
            auto isNull = [&](size_t i) {
                return token == TkNbcRow && (uint8_t(bitmap[qsizetype(i / 8)]) >> (i % 8)) & 1;
            };
            if (st_.options.KeepBulkRows) {
                std::vector<RowValue> row;
                row.reserve(n);
                for (size_t i = 0; i < n; ++i) {
                    if (isNull(i))
                        row.emplace_back(DbNull{});
                    else
                        row.push_back(ReadValue(r, req.BulkColumns[i], MetadataContext::Bulk));
                }
                req.BulkRows.push_back(std::move(row));
            } else {
                for (size_t i = 0; i < n; ++i)
                    if (!isNull(i))
                        SkipValue(r, req.BulkColumns[i], MetadataContext::Bulk);
            }
            ++req.BulkRowCount;
        } else if (token == TkDone || token == TkDoneProc || token == TkDoneInProc) {
            r.U16();
            r.U16();
            r.U64();
        } else {
            throw ProtocolError("A bulk load holds an unexpected token.");
        }
    }

    // Reads the bulk load `m` as its packets arrive (`whole` when it is
    // complete already): the rows of each packet are read while the client
    // goes on sending.
    void Bulk(MessageIn& m, bool whole) {
        Request req;
        qsizetype retryAt = 0;  // a token cut by a packet's end is read again once this much has arrived
        for (;;) {
            if (whole || m.payload.size() >= retryAt) {
                Reader r(m.payload);
                int done = 0;
                try {
                    while (!r.AtEnd()) {
                        ReadBulkToken(r, req);
                        done = r.Pos();
                    }
                } catch (const Truncated&) {
                    if (whole)
                        throw;
                }
                m.payload.remove(0, done);
                retryAt = m.payload.isEmpty() ? 0 : 2 * m.payload.size();
            }
            if (whole)
                break;
            whole = ReadPacket(m);
        }
        largestPacket_ = m.largest;
        packetLengths_ = m.lengths;
        const Request head = NewRequest(RequestKind::BulkLoad);
        req.Kind = head.Kind;
        req.Connection = head.Connection;
        req.LargestPacket = head.LargestPacket;
        req.PacketLengths = head.PacketLengths;
        Output out(*this);
        const uint64_t rows = uint64_t(req.BulkRowCount);
        Send(out, Handle(req), Mode::Bulk, true, rows);
    }

    void Transaction(const QByteArray& p) {
        Reader r(p);
        Request req = NewRequest(RequestKind::Transaction);
        req.TransactionDescriptor = ReadAllHeaders(r);
        uint16_t type = r.U16();
        bool beginAfter = false;
        switch (type) {
        case 5:
            req.Transaction = TransactionRequest::Begin;
            r.U8();  // isolation level
            if (!r.AtEnd())
                req.TransactionName = r.BVarChar();
            break;
        case 7:
        case 8:
            req.Transaction = type == 7 ? TransactionRequest::Commit : TransactionRequest::Rollback;
            if (!r.AtEnd())
                req.TransactionName = r.BVarChar();
            if (!r.AtEnd())
                beginAfter = (r.U8() & 0x01) != 0;
            break;
        case 9:
            req.Transaction = TransactionRequest::Save;
            if (!r.AtEnd())
                req.TransactionName = r.BVarChar();
            break;
        default: break;
        }
        Reply reply = Handle(req);
        bool hasError = false, hasTran = false;
        for (const Step& s : reply.Steps) {
            hasError = hasError || std::holds_alternative<ErrorStep>(s);
            hasTran = hasTran || std::holds_alternative<TransactionStep>(s);
        }
        if (req.Transaction == TransactionRequest::None && !hasError)
            reply.Error(3906, QStringLiteral("The transaction-manager request is not supported by this server."));
        else if (!hasError && !hasTran) {
            std::vector<Step> auto_;
            if (req.Transaction == TransactionRequest::Begin)
                auto_.emplace_back(TransactionStep::Begin);
            if (req.Transaction == TransactionRequest::Commit)
                auto_.emplace_back(TransactionStep::Commit);
            if (req.Transaction == TransactionRequest::Rollback)
                auto_.emplace_back(TransactionStep::Rollback);
            if (beginAfter)
                auto_.emplace_back(TransactionStep::Begin);
            reply.Steps.insert(reply.Steps.begin(), auto_.begin(), auto_.end());
        }
        Output out(*this);
        Send(out, reply, Mode::Batch, true, 0);
    }

    enum class Mode { Batch, Rpc, Bulk };

    void CountAttention() {
        {
            std::lock_guard lock(st_.mu);
            ++st_.attentions;
        }
        st_.changed.notify_all();
    }

    // Waits out Options::AttentionDelay before an ATTENTION is acknowledged.
    void DelayAttentionAck() {
        const auto until = std::chrono::steady_clock::now() + st_.options.AttentionDelay;
        while (std::chrono::steady_clock::now() < until) {
            if (st_.stopping)
                throw Closed{};
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // True when an ATTENTION has arrived (other messages are kept for later).
    bool AttentionArrived() {
        while (InputPending(0)) {
            MessageIn m = ReadMessage();
            if (m.type == PAttention) {
                CountAttention();
                return true;
            }
            queued_.push_back(std::move(m));
        }
        return false;
    }

    // Sends the rows of `stream` over and over; true when an ATTENTION ended
    // them (its acknowledgement is then sent, after the configured delay, with
    // rows going on meanwhile).
    bool SendStream(Output& out, const StreamStep& stream) {
        if (stream.Rows.Rows.empty())
            throw std::invalid_argument("A streamed result set needs at least one row.");
        WriteColMetadata(out.w, stream.Rows.Columns);
        const auto until = std::chrono::steady_clock::now() + stream.Longest;
        std::optional<std::chrono::steady_clock::time_point> acknowledgeAt;
        uint64_t sent = 0;
        for (size_t i = 0;; i = (i + 1) % stream.Rows.Rows.size()) {
            const auto now = std::chrono::steady_clock::now();
            if (st_.stopping)
                throw Closed{};
            if (!acknowledgeAt && AttentionArrived())
                acknowledgeAt = now + st_.options.AttentionDelay;
            if (acknowledgeAt && now >= *acknowledgeAt) {
                WriteDone(out.w, TkDone, DoneAttn, 0, 0);
                out.End();
                return true;
            }
            if (!acknowledgeAt && now >= until)
                break;
            if (stream.Info)
                WriteMessageToken(out.w, TkInfo, *stream.Info, st_.options.ServerName);
            WriteRow(out.w, stream.Rows.Columns, stream.Rows.Rows[i], stream.Rows.NullBitmapRows);
            ++sent;
            out.Pump();
        }
        WriteDone(out.w, TkDone, DoneMore | DoneCount, 0xC1, sent);
        return false;
    }

    // Waits for `d`; true when an ATTENTION arrived meanwhile.
    bool WaitForAttention(std::chrono::milliseconds d) {
        auto until = std::chrono::steady_clock::now() + d;
        for (;;) {
            if (st_.stopping)
                throw Closed{};
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            if (InputPending(int(std::min<int64_t>(left.count(), 50)))) {
                MessageIn m = ReadMessage();
                if (m.type == PAttention) {
                    CountAttention();
                    DelayAttentionAck();
                    return true;
                }
                queued_.push_back(std::move(m));
            }
        }
    }

    // Sends a scripted reply; false when the connection must end.
    bool Send(Output& out, const Reply& reply, Mode mode, bool last, uint64_t bulkRows) {
        Writer& w = out.w;
        const QString& server = st_.options.ServerName;
        bool rpc = mode == Mode::Rpc;
        uint8_t inner = rpc ? TkDoneInProc : TkDone;
        bool error = false, counted = false, returnStatus = false;
        try {
            for (const Step& step : reply.Steps) {
                if (auto rs = std::get_if<ResultSet>(&step)) {
                    Writer part;  // a bad scripted value must not leave half a token behind
                    WriteColMetadata(part, rs->Columns);
                    w.Bytes(part.data);
                    for (const auto& row : rs->Rows) {
                        Writer one;
                        WriteRow(one, rs->Columns, row, rs->NullBitmapRows);
                        w.Bytes(one.data);
                        out.Pump();
                    }
                    WriteDone(w, inner, DoneMore | DoneCount, 0xC1, rs->Rows.size());
                } else if (auto e = std::get_if<ErrorStep>(&step)) {
                    WriteMessageToken(w, TkError, e->Error, server);
                    error = true;
                } else if (auto i = std::get_if<InfoStep>(&step)) {
                    WriteMessageToken(w, TkInfo, i->Info, server);
                } else if (auto c = std::get_if<CountStep>(&step)) {
                    WriteDone(w, inner, DoneMore | DoneCount, 0xC3, uint64_t(c->Rows));
                    counted = true;
                } else if (auto d = std::get_if<DelayStep>(&step)) {
                    out.Flush();
                    if (WaitForAttention(d->Duration)) {
                        WriteDone(w, TkDone, DoneAttn, 0, 0);
                        out.End();
                        return false;
                    }
                } else if (auto t = std::get_if<TransactionStep>(&step)) {
                    if (*t == TransactionStep::Begin) {
                        uint64_t d = st_.nextDescriptor++;
                        WriteEnvChange(w, 8, BVarByteBytes(DescriptorBytes(d)), BVarByteBytes({}));
                        descriptor_ = d;
                    } else {
                        QByteArray old = descriptor_ ? DescriptorBytes(descriptor_) : QByteArray();
                        WriteEnvChange(w, *t == TransactionStep::Commit ? 9 : 10, BVarByteBytes({}),
                                       BVarByteBytes(old));
                        descriptor_ = 0;
                    }
                } else if (auto s = std::get_if<ReturnStatusStep>(&step)) {
                    w.U8(TkReturnStatus);
                    w.U32(uint32_t(s->Value));
                    returnStatus = true;
                } else if (auto op = std::get_if<OutputParameterStep>(&step)) {
                    if (rpc && !returnStatus) {
                        w.U8(TkReturnStatus);
                        w.U32(0);
                        returnStatus = true;
                    }
                    Writer part;
                    part.U8(TkReturnValue);
                    part.U16(uint16_t(++ordinal_));
                    part.BVarChar(op->Name);
                    part.U8(0x01);
                    part.U32(UserType(op->Type));
                    part.U16(ColumnFlags(op->Type));
                    WriteTypeInfo(part, op->Type, MetadataContext::Parameter);
                    WriteValue(part, op->Type, op->Value);
                    w.Bytes(part.data);
                } else if (auto raw = std::get_if<RawStep>(&step)) {
                    w.Bytes(raw->Tokens);
                } else if (auto encoded = std::get_if<EncodedStep>(&step)) {
                    w.Bytes(encoded->Rows->Metadata());
                    out.Append(encoded->Rows->Tokens(encoded->First, encoded->Count));
                    WriteDone(w, inner, DoneMore | DoneCount, 0xC1, encoded->Count);
                } else if (auto stream = std::get_if<StreamStep>(&step)) {
                    if (SendStream(out, *stream))
                        return false;
                } else if (std::holds_alternative<DisconnectStep>(step)) {
                    out.Flush();
                    ::shutdown(fd_, SHUT_RDWR);
                    throw Closed{};
                }
                out.Pump();
            }
        } catch (const std::invalid_argument& e) {
            // A scripted value that does not fit its column becomes a server error.
            Message m;
            m.Number = 50000;
            m.Text = QString::fromUtf8(e.what());
            WriteMessageToken(w, TkError, m, server);
            error = true;
        }
        ordinal_ = 0;
        if (rpc && !returnStatus) {
            w.U8(TkReturnStatus);
            w.U32(0);
        }
        uint16_t status = uint16_t((error ? DoneError : 0) | (last ? 0 : DoneMore));
        uint64_t rows = 0;
        if (mode == Mode::Bulk && !counted && !error) {
            status |= DoneCount;
            rows = bulkRows;
        }
        if (reply.FinalDone)
            WriteDone(w, rpc ? TkDoneProc : TkDone, status, 0, rows);
        if (last)
            out.End();
        else
            out.Pump();
        return true;
    }

    Peer::State& st_;
    int fd_;
    int id_;
    SSL* ssl_ = nullptr;
    BIO* rbio_ = nullptr;
    BIO* wbio_ = nullptr;
    bool tlsOn_ = false;
    uint32_t packetSize_ = 4096;
    uint8_t packetId_ = 1;
    uint64_t descriptor_ = 0;
    int ordinal_ = 0;
    uint32_t largestPacket_ = 0;  // of the request being served
    std::vector<uint32_t> packetLengths_;
    gss_ctx_id_t gssCtx_ = GSS_C_NO_CONTEXT;
    QString gssError_;
    LoginRecord record_;
    std::deque<MessageIn> queued_;
    QByteArray packetOut_;      // the packet being sent
    std::vector<char> tlsOut_;  // TLS records on their way to the socket
};

}  // namespace

// ---- EncodedRows ------------------------------------------------------------------

EncodedRows::EncodedRows(std::vector<Column> columns, bool nullBitmapRows)
        : columns_(std::move(columns)), nullBitmapRows_(nullBitmapRows) {
    Writer w;
    WriteColMetadata(w, columns_);
    metadata_ = std::move(w.data);
}

std::shared_ptr<const EncodedRows> EncodedRows::Of(const ResultSet& set) {
    auto encoded = std::make_shared<EncodedRows>(set.Columns, set.NullBitmapRows);
    for (const auto& row : set.Rows)
        encoded->Add(row);
    return encoded;
}

void EncodedRows::Add(const std::vector<RowValue>& row) {
    Writer one;  // a value that does not fit leaves nothing behind
    WriteRow(one, columns_, row, nullBitmapRows_);
    tokens_.append(one.data);
    ends_.push_back(tokens_.size());
}

QByteArrayView EncodedRows::Tokens(size_t first, size_t count) const {
    if (first > ends_.size() || count > ends_.size() - first)
        throw std::out_of_range("The rows asked for lie outside the encoded result set.");
    const qsizetype begin = first == 0 ? 0 : ends_[first - 1];
    const qsizetype end = count == 0 ? begin : ends_[first + count - 1];
    return QByteArrayView(tokens_.constData() + begin, end - begin);
}

// ---- Peer -------------------------------------------------------------------------

Peer::Peer(Options options, Handler handler) : state_(std::make_shared<State>()) {
    state_->options = std::move(options);
    state_->handler = std::move(handler);
}

Peer::~Peer() { Stop(); }

void Peer::Start() {
    State& st = *state_;
    if (st.listenFd >= 0)
        return;
    if (st.tls) {  // from an earlier Start; its connections have all ended
        SSL_CTX_free(st.tls);
        st.tls = nullptr;
    }
    if (!st.options.CertificateFile.isEmpty()) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        // TDS 7.x wraps the handshake in PRELOGIN packets; like SQL Server
        // there, the peer speaks TLS 1.2 (a TLS 1.3 client's last handshake
        // record would leave the wrapping).
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
        QByteArray cert = st.options.CertificateFile.toLocal8Bit(), key = st.options.KeyFile.toLocal8Bit();
        if (SSL_CTX_use_certificate_chain_file(ctx, cert.constData()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, key.constData(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(ctx) != 1) {
            SSL_CTX_free(ctx);
            throw std::runtime_error("The TDS peer cannot load its certificate '" + cert.toStdString() + "' and key '" +
                                     key.toStdString() + "'; make them with the test certificate maker.");
        }
        st.tls = ctx;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(st.options.Port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        throw std::runtime_error("The TDS peer cannot listen on 127.0.0.1:" + std::to_string(st.options.Port) +
                                 "; choose another port or port 0.");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    st.port = ntohs(addr.sin_port);
    st.listenFd = fd;
    st.stopping = false;
    std::shared_ptr<State> keep = state_;
    st.acceptThread = std::thread([keep] {
        State& s = *keep;
        CpuAccount cpu(s);
        while (!s.stopping) {
            pollfd p{s.listenFd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            int c = ::accept4(s.listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            int one = 1;
            ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::lock_guard lock(s.mu);
            if (s.stopping) {
                ::close(c);
                break;
            }
            int id = ++s.connections;
            s.openFds.insert(c);
            // Join the threads of connections that have ended.
            std::erase_if(s.workers, [](State::Worker& w) {
                if (!*w.done)
                    return false;
                w.thread.join();
                return true;
            });
            auto done = std::make_shared<std::atomic<bool>>(false);
            s.workers.push_back({std::thread([keep, c, id, done] {
                                     {
                                         CpuAccount cpu(*keep);
                                         Connection conn(*keep, c, id);
                                         conn.Run();
                                     }
                                     std::lock_guard lock(keep->mu);
                                     keep->openFds.erase(c);
                                     ::close(c);
                                     *done = true;
                                 }),
                                 done});
        }
    });
}

void Peer::Stop() {
    State& st = *state_;
    if (st.listenFd < 0)
        return;
    st.stopping = true;
    if (st.acceptThread.joinable())
        st.acceptThread.join();
    ::close(st.listenFd);
    st.listenFd = -1;
    std::vector<State::Worker> workers;
    {
        std::lock_guard lock(st.mu);
        for (int fd : st.openFds)
            ::shutdown(fd, SHUT_RDWR);
        workers.swap(st.workers);
    }
    for (auto& w : workers)
        w.thread.join();
}

uint16_t Peer::Port() const { return state_->port; }

std::chrono::nanoseconds Peer::CpuTime() const {
    std::lock_guard lock(state_->mu);
    std::chrono::nanoseconds total = state_->endedCpu;
    for (clockid_t clock : state_->liveCpu)
        total += CpuOf(clock);
    return total;
}

void Peer::SetHandler(Handler handler) {
    std::lock_guard lock(state_->mu);
    state_->handler = std::move(handler);
}

std::vector<LoginRecord> Peer::Logins() const {
    std::lock_guard lock(state_->mu);
    return state_->logins;
}

std::vector<Request> Peer::Requests() const {
    std::lock_guard lock(state_->mu);
    return state_->requests;
}

int Peer::Attentions() const {
    std::lock_guard lock(state_->mu);
    return state_->attentions;
}

int Peer::Connections() const {
    std::lock_guard lock(state_->mu);
    return state_->connections;
}

void Peer::ClearLog() {
    std::lock_guard lock(state_->mu);
    state_->logins.clear();
    state_->requests.clear();
    state_->attentions = 0;
}

bool Peer::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mu);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->requests.size() >= count; });
}

}  // namespace Vantrel::Testing::TdsPeer
