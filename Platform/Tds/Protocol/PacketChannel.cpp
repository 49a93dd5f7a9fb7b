#include "Platform/Tds/Protocol/PacketChannel.h"

#include "Platform/Tds/Protocol/MessageWriter.h"
#include "Platform/Tds/Protocol/ProtocolError.h"

namespace Vantrel::Platform::Tds {

namespace {
constexpr size_t ReadChunk = 64 * 1024;
// The largest message of the TLS handshake collected whole: a flight of the
// server's handshake (its certificate chain, some kilobytes; OpenSSL takes
// chains of up to 100 KB).
constexpr size_t LargestHandshakeFlight = 1024 * 1024;
}  // namespace

WaitResult PacketChannel::Connect(const QString& host, uint16_t port) {
    Close();
    return socket_.Connect(host, port, limit_);
}

void PacketChannel::Close() {
    socket_.Close();
    tls_.reset();
    tlsActive_ = false;
    packetSize_ = LoginPacketSize;
    BeginMessage();
}

void PacketChannel::StartTls(const QString& host, bool verify, const QString& extraCaFile) {
    tls_ = std::make_unique<TlsSession>(host, verify, extraCaFile);
    for (;;) {
        const bool done = tls_->Handshake();
        SendTlsRecordsInPrelogin();
        if (done)
            break;
        const std::vector<uint8_t> flight = ReadWholeMessage(LargestHandshakeFlight, "TLS handshake message");
        tls_->Feed(flight.data(), flight.size());
    }
    tlsActive_ = true;
}

void PacketChannel::SendTlsRecordsInPrelogin() {
    const std::vector<uint8_t> records = tls_->TakeOutput();
    if (records.empty())
        return;
    MessageWriter w(*this, PacketType::Prelogin);
    w.Append(records);
    w.Finish();
}

void PacketChannel::SendPacket(const uint8_t* packets, size_t size) { TransportWrite(packets, size); }

void PacketChannel::BeginMessage() {
    endOfMessage_ = true;
    SetChunk(nullptr, nullptr);
}

void PacketChannel::CheckLimit() {
    if (limit_.Stop.stop_requested())
        interrupted_(WaitResult::Stopped, Direction::Reading);
    else if (Clock::now() >= limit_.Deadline)
        interrupted_(WaitResult::TimedOut, Direction::Reading);
}

void PacketChannel::ReadPacket() {
    CheckLimit();
    uint8_t header[PacketHeaderSize];
    TransportReadExact(header, sizeof header);
    const size_t length = size_t(header[2]) << 8 | header[3];
    if (length < PacketHeaderSize)
        ThrowProtocol(QStringLiteral("a packet shorter than its header"));
    if (header[0] != Code(PacketType::Reply) && header[0] != Code(PacketType::Prelogin))
        ThrowProtocol(QStringLiteral("a packet of type %1").arg(CodeText(header[0])));
    packet_.resize(length - PacketHeaderSize);
    TransportReadExact(packet_.data(), packet_.size());
    endOfMessage_ = header[1] & Code(PacketStatus::EndOfMessage);
    SetChunk(packet_.data(), packet_.data() + packet_.size());
}

void PacketChannel::Refill() {
    if (endOfMessage_)
        ThrowProtocol(QStringLiteral("a reply that ends in the middle of a token"));
    ReadPacket();
}

std::vector<uint8_t> PacketChannel::ReadWholeMessage(size_t largest, const char* what) {
    std::vector<uint8_t> message;
    do {
        ReadPacket();
        if (packet_.size() > largest - message.size())
            ThrowProtocol(QStringLiteral("a %1 longer than %2 bytes").arg(QLatin1String(what)).arg(largest));
        message.insert(message.end(), packet_.begin(), packet_.end());
    } while (!endOfMessage_);
    SetChunk(nullptr, nullptr);
    return message;
}

size_t PacketChannel::RawRead(uint8_t* buffer, size_t size) {
    for (;;) {
        WaitResult r = WaitResult::Ready;
        const size_t n = socket_.Read(buffer, size, limit_, r);
        if (n > 0)
            return n;
        interrupted_(r, Direction::Reading);
    }
}

void PacketChannel::RawWrite(const uint8_t* data, size_t size) {
    const WaitResult r = socket_.Write(data, size, limit_);
    if (r != WaitResult::Ready)
        interrupted_(r, Direction::Writing);
}

size_t PacketChannel::TransportRead(uint8_t* buffer, size_t size) {
    if (!tlsActive_)
        return RawRead(buffer, size);
    for (;;) {
        if (const size_t n = tls_->Decrypt(buffer, size))
            return n;
        recordsIn_.resize(ReadChunk);
        const size_t got = RawRead(recordsIn_.data(), recordsIn_.size());
        tls_->Feed(recordsIn_.data(), got);
    }
}

void PacketChannel::TransportReadExact(uint8_t* buffer, size_t size) {
    while (size > 0) {
        const size_t n = TransportRead(buffer, size);
        buffer += n;
        size -= n;
    }
}

void PacketChannel::TransportWrite(const uint8_t* data, size_t size) {
    if (!tlsActive_) {
        RawWrite(data, size);
        return;
    }
    tls_->Encrypt(data, size);
    tls_->TakeOutput(recordsOut_);
    RawWrite(recordsOut_.data(), recordsOut_.size());
}

}  // namespace Vantrel::Platform::Tds
