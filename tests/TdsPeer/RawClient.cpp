/*
 * Speaks enough TDS over a loopback socket to log in, send raw requests and decode the replies.
 * Static builders such as Login7 and Batch return payloads, Send cuts a payload into packets,
 * ReadMessage joins the reply's packets, and Tokens turns the result into a list that Find
 * searches. PRELOGIN has to come first and LOGIN7 next, and a reply should be read to its end
 * before the next one is expected. The column list from the latest metadata stays in the client,
 * because rows cannot be decoded without it. Socket failures and unknown tokens surface as
 * exceptions.
 */
#include "tests/TdsPeer/RawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace Vantrel::Testing::TdsPeer {

using namespace Wire;

// The socket is blocking and has no timeout, so a read waits until the peer sends something or
// closes.
RawClient::RawClient(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("The test client cannot reach the peer.");
}

RawClient::~RawClient() {
    if (fd_ >= 0)
        ::close(fd_);
}

void RawClient::Send(uint8_t type, const QByteArray& payload) {
    // Fixed at the default packet size less the header, whatever size the login negotiated.
    const qsizetype max = 4096 - 8;
    qsizetype at = 0;
    // The body runs at least once, so an empty payload still sends a header marked end-of-message,
    // as an attention needs. A payload of 10000 bytes goes out as 4088, 4088 and 1824.
    do {
        qsizetype n = std::min(max, payload.size() - at);
        bool eom = at + n >= payload.size();
        Writer h;
        h.U8(type);
        h.U8(eom ? 1 : 0);
        // The length counts the header and is big-endian, unlike the integers in most payloads.
        h.U16BE(uint16_t(n + 8));
        h.U16BE(0);
        // Runs on across messages and wraps from 255 to 0.
        h.U8(packetId_++);
        h.U8(0);
        h.Bytes(payload.mid(at, n));
        // MSG_NOSIGNAL makes a closed connection an error here rather than a SIGPIPE that would
        // kill the test process. A partial send counts as failure too.
        if (::send(fd_, h.data.constData(), size_t(h.data.size()), MSG_NOSIGNAL) != h.data.size())
            throw std::runtime_error("The test client could not send.");
        at += n;
    } while (at < payload.size());
}

namespace {
// recv may deliver less than asked, so it is repeated until n bytes are in. An orderly close and a
// socket error end in the same exception.
void ReadExact(int fd, char* p, size_t n) {
    while (n > 0) {
        ssize_t k = ::recv(fd, p, n, 0);
        if (k <= 0)
            throw std::runtime_error("The peer closed the connection.");
        p += k;
        n -= size_t(k);
    }
}
}  // namespace

QByteArray RawClient::ReadPacket(uint8_t* status, uint8_t* type) {
    char h[8];
    ReadExact(fd_, h, 8);
    // The casts to uint8_t matter where char is signed: a byte above 0x7F would otherwise widen to
    // a negative number. 0x1F and 0x40 give 8000.
    uint16_t len = uint16_t((uint8_t(h[2]) << 8) | uint8_t(h[3]));
    QByteArray body(len - 8, '\0');
    ReadExact(fd_, body.data(), size_t(body.size()));
    if (status)
        *status = uint8_t(h[1]);
    if (type)
        *type = uint8_t(h[0]);
    return body;
}

// Raises *largestPacket but never resets it, so the caller sets the starting value.
QByteArray RawClient::ReadMessage(size_t* largestPacket) {
    QByteArray all;
    for (;;) {
        uint8_t status = 0;
        QByteArray p = ReadPacket(&status);
        if (largestPacket)
            *largestPacket = std::max(*largestPacket, size_t(p.size()) + 8);
        all.append(p);
        if (status & 1)
            return all;
    }
}

QByteArray RawClient::Prelogin(bool fedAuth) {
    Writer w;
    int count = fedAuth ? 3 : 2;
    // Five bytes per option entry plus the terminator, counted from the start of the payload. Two
    // options put the version at 11 and encryption at 17; with the third, the data sits at 16, 22
    // and 23.
    int offset = count * 5 + 1;
    w.U8(0);
    w.U16BE(uint16_t(offset));
    w.U16BE(6);
    w.U8(1);
    w.U16BE(uint16_t(offset + 6));
    w.U16BE(1);
    if (fedAuth) {
        w.U8(6);
        w.U16BE(uint16_t(offset + 7));
        w.U16BE(1);
    }
    w.U8(0xFF);
    w.Bytes(QByteArray("\x01\x00\x00\x00\x00\x00", 6));
    w.U8(2);  // encryption not supported
    if (fedAuth)
        w.U8(1);
    Send(0x12, w.data);
    return ReadMessage();
}

QByteArray RawClient::Login7(const LoginOptions& o) {
    QByteArray password = ToUtf16(o.Password);
    for (char& c : password) {
        uint8_t x = uint8_t(c);
        // The password encoding LOGIN7 prescribes: swap the nibbles, then XOR with 0xA5. The
        // letter R, 0x52 0x00 in UTF-16, becomes 0x80 0xA5.
        c = char(uint8_t(((x << 4) | (x >> 4)) ^ 0xA5));
    }
    // Keeps the character count beside the bytes because LOGIN7 states lengths in characters:
    // "testhost" is 8, though it takes 16 bytes.
    struct Field {
        QByteArray data;
        int chars;
    };
    std::vector<Field> fields = {{ToUtf16(QStringLiteral("testhost")), 8},
                                 {ToUtf16(o.User), int(o.User.size())},
                                 {password, int(o.Password.size())},
                                 {ToUtf16(QStringLiteral("raw")), 3},
                                 {ToUtf16(QStringLiteral("peer")), 4}};
    QByteArray feature;
    if (o.FedAuthLibrary != 0) {
        Writer f;
        f.U8(0x02);
        if (o.FedAuthLibrary == 1) {
            QByteArray t = ToUtf16(o.Token);
            f.U32(uint32_t(1 + 4 + t.size()));
            // The library number sits above bit 0, the echo flag, which stays clear.
            f.U8(uint8_t(1 << 1));
            f.U32(uint32_t(t.size()));
            f.Bytes(t);
        } else {
            f.U32(2);
            f.U8(uint8_t(2 << 1));
            f.U8(1);  // workflow: user name and password
        }
        f.U8(0xFF);
        feature = f.data;
    }
    Writer w;
    w.U32(0);  // length, patched
    w.U32(0x74000004);
    w.U32(o.PacketSize);
    w.U32(7);
    w.U32(1234);
    w.U32(0);
    w.U8(0xE0);
    w.U8(0x03);
    w.U8(0);
    // Announces the extension field. It must agree with the extension offset written further down,
    // so both depend on whether feature is empty.
    w.U8(feature.isEmpty() ? 0 : 0x10);
    w.U32(0);
    w.U32(0x0409);
    // Size of the fixed part: 36 bytes up to the locale id, then 58 of offset and length pairs,
    // client id and long SSPI length.
    int offset = 94;
    QByteArray data;
    // Writes the offset and length into the fixed part and the bytes into data, so the order of
    // the calls is the field order of the packet. An empty field still gets the current offset,
    // with length 0.
    auto put = [&](const QByteArray& d, int chars) {
        w.U16(uint16_t(offset + data.size()));
        w.U16(uint16_t(chars));
        data.append(d);
    };
    for (const Field& f : fields)
        put(f.data, f.chars);
    // Extension: a DWORD offset to the feature block.
    int extAt = offset + int(data.size());
    w.U16(uint16_t(feature.isEmpty() ? 0 : extAt));
    w.U16(uint16_t(feature.isEmpty() ? 0 : 4));
    QByteArray extPointer;
    if (!feature.isEmpty())
        data.append(QByteArray(4, '\0'));
    put(ToUtf16(QStringLiteral("raw")), 3);  // client interface
    put({}, 0);                              // language
    put(ToUtf16(QStringLiteral("testdb")), 6);
    w.Bytes(QByteArray(6, '\x01'));  // client id
    put({}, 0);                      // SSPI
    put({}, 0);                      // attach file
    put({}, 0);                      // change password
    w.U32(0);                        // long SSPI
    if (!feature.isEmpty()) {
        uint32_t featAt = uint32_t(offset + data.size());
        Writer p;
        p.U32(featAt);
        // The slot reserved after the first five fields can be filled only now, when the later
        // fields are in and the place of the feature block is known. extAt counts from the start
        // of the packet, data from 94, hence the subtraction.
        data.replace(extAt - offset, 4, p.data);
        data.append(feature);
    }
    w.Bytes(data);
    w.PatchU32(0, uint32_t(w.Size()));
    return w.data;
}

// Returns the first reply to LOGIN7. For library 2 that is the request for a token, not yet the
// outcome.
std::vector<TokenIn> RawClient::Login(const LoginOptions& o) {
    Prelogin(o.FedAuthLibrary != 0);
    Send(0x10, Login7(o));
    return Tokens(ReadMessage());
}

QByteArray RawClient::AllHeaders(uint64_t descriptor) {
    Writer w;
    // The total of 22 includes this field. The single header takes 18: its own length (4), type 2
    // for the transaction descriptor (2), the descriptor (8) and the count of outstanding requests
    // (4).
    w.U32(22);
    w.U32(18);
    w.U16(2);
    w.U64(descriptor);
    w.U32(1);
    return w.data;
}

QByteArray RawClient::Batch(const QString& sql, uint64_t descriptor) {
    QByteArray p = AllHeaders(descriptor);
    p.append(ToUtf16(sql));
    return p;
}

// Rows are decoded with columns_, which a metadata token sets and which outlasts the call, so
// replies have to be passed in the order they arrived.
std::vector<TokenIn> RawClient::Tokens(const QByteArray& message) {
    std::vector<TokenIn> out;
    Reader r(message);
    while (!r.AtEnd()) {
        TokenIn t;
        t.Type = r.U8();
        switch (t.Type) {
        case 0xFD:
        case 0xFE:
        case 0xFF:
            t.DoneStatus = r.U16();
            r.U16();
            t.DoneRows = r.U64();
            break;
        case 0xE3: {
            uint16_t len = r.U16();
            t.Body = r.Bytes(len);
            Reader e(t.Body);
            t.EnvType = e.U8();
            // The value format depends on the type: routing has 16-bit byte lengths, types 7 to 12
            // have one-byte lengths and binary data, and the rest are read as text, so a packet
            // size arrives as digits.
            if (t.EnvType == 20) {
                t.EnvNew = e.Bytes(e.U16());
                t.EnvOld = e.Bytes(e.U16());
            } else if (t.EnvType == 7 || (t.EnvType >= 8 && t.EnvType <= 12)) {
                t.EnvNew = e.BVarByte();
                t.EnvOld = e.BVarByte();
            } else {
                t.EnvNew = e.BVarChar().toUtf8();
                t.EnvOld = e.BVarChar().toUtf8();
            }
            break;
        }
        case 0xAA:
        case 0xAB: {
            uint16_t len = r.U16();
            t.Body = r.Bytes(len);
            Reader e(t.Body);
            t.Number = int32_t(e.U32());
            e.U8();
            e.U8();
            t.Text = e.UsVarChar();
            break;
        }
        case 0xAD:
        case 0xED: t.Body = r.Bytes(r.U16()); break;
        case 0xEE: t.Body = r.Bytes(r.U32()); break;
        case 0xAE:
            // This token has no overall length; the list runs until id 0xFF. The ids are kept and
            // the data skipped.
            for (;;) {
                uint8_t id = r.U8();
                if (id == 0xFF)
                    break;
                t.Body.append(char(id));
                r.Bytes(r.U32());
            }
            break;
        case 0x79: t.ReturnStatus = int32_t(r.U32()); break;
        case 0x81: {
            uint16_t n = r.U16();
            columns_.clear();
            // A count of 0xFFFF means that no metadata follows, so the column list is left empty.
            for (int i = 0; i < n && n != 0xFFFF; ++i) {
                r.U32();
                r.U16();
                Column c = ReadTypeInfo(r, MetadataContext::Result);
                c.Name = r.BVarChar();
                columns_.push_back(c);
            }
            break;
        }
        case 0xD1:
            for (const Column& c : columns_)
                t.Row.push_back(ReadValue(r, c));
            break;
        case 0xD2: {
            // One bit per column, rounded up to whole bytes, so 9 columns take 2. A set bit means
            // null, and such a column has no bytes in the row.
            QByteArray bitmap = r.Bytes(qsizetype((columns_.size() + 7) / 8));
            for (size_t i = 0; i < columns_.size(); ++i) {
                if ((uint8_t(bitmap[qsizetype(i / 8)]) >> (i % 8)) & 1)
                    t.Row.emplace_back(Platform::DbNull{});
                else
                    t.Row.push_back(ReadValue(r, columns_[i]));
            }
            break;
        }
        case 0xAC: {
            r.U16();
            t.Text = r.BVarChar();
            r.U8();
            r.U32();
            r.U16();
            Column c = ReadTypeInfo(r, MetadataContext::Parameter);
            t.Row.push_back(ReadValue(r, c));
            break;
        }
        // Token lengths are coded differently from type to type, so an unknown token cannot be
        // skipped and decoding has to stop.
        default: throw std::runtime_error("The test client met an unknown token.");
        }
        out.push_back(std::move(t));
    }
    return out;
}

// nth counts from zero and drops only on a token of the right type, because the && stops early
// otherwise. The result points into the vector and is valid no longer than it is.
const TokenIn* Find(const std::vector<TokenIn>& tokens, uint8_t type, int nth) {
    for (const TokenIn& t : tokens)
        if (t.Type == type && nth-- == 0)
            return &t;
    return nullptr;
}

}  // namespace Vantrel::Testing::TdsPeer
