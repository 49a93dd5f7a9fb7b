#pragma once
// The connection's byte stream cut into packets: a socket, TLS (its
// handshake inside PRELOGIN packets, then straight on the socket), packet
// headers, and the waits of a request with their time limit and stop token.
// As a ByteSource it reads the current reply message packet by packet.

#include "Platform/Tds/Protocol/ByteReader.h"
#include "Platform/Tds/Protocol/Codes.h"
#include "Platform/Tds/Protocol/Socket.h"
#include "Platform/Tds/Protocol/TlsSession.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace Vantrel::Platform::Tds {

class PacketChannel : public ByteSource {
public:
    enum class Direction { Reading, Writing };
    // Called when a wait ends early (stop token, time limit) and, while
    // reading, when the limit has passed between two packets however fast the
    // server sends. It throws, or (reading) asks the server to stop, sets a
    // new limit and returns to go on reading.
    using InterruptHandler = std::function<void(WaitResult, Direction)>;

    PacketChannel() = default;
    PacketChannel(const PacketChannel&) = delete;
    PacketChannel& operator=(const PacketChannel&) = delete;

    // Connects within the limit; the WaitResult that ended the attempt early, or Ready.
    WaitResult Connect(const QString& host, uint16_t port);
    void Close();
    // The TLS handshake, its records carried in PRELOGIN packets.
    void StartTls(const QString& host, bool verify, const QString& extraCaFile);

    void SetLimit(WaitLimit limit) { limit_ = std::move(limit); }
    const WaitLimit& Limit() const { return limit_; }
    void SetInterruptHandler(InterruptHandler handler) { interrupted_ = std::move(handler); }

    // The size of the packets this side sends, header included.
    uint32_t PacketSize() const { return packetSize_; }
    void SetPacketSize(uint32_t size) { packetSize_ = size; }

    // Sends whole packets (headers included) as they are.
    void SendPacket(const uint8_t* packets, size_t size);

    // Forgets what is left of the current message; the next read starts a new one.
    void BeginMessage();
    // Makes the next packet (of this message, or the next message when this
    // one has ended) the current chunk.
    void ReadPacket();
    // Nothing is left of the current message.
    bool AtMessageEnd() const { return ChunkEmpty() && endOfMessage_; }
    // A whole message's payload (PRELOGIN replies), of at most `largest`
    // bytes; `what` names the message for the protocol error of a longer one.
    std::vector<uint8_t> ReadWholeMessage(size_t largest, const char* what);

protected:
    void Refill() override;

private:
    void CheckLimit();
    size_t RawRead(uint8_t* buffer, size_t size);
    void RawWrite(const uint8_t* data, size_t size);
    size_t TransportRead(uint8_t* buffer, size_t size);
    void TransportReadExact(uint8_t* buffer, size_t size);
    void TransportWrite(const uint8_t* data, size_t size);
    void SendTlsRecordsInPrelogin();

    Socket socket_;
    std::unique_ptr<TlsSession> tls_;
    bool tlsActive_ = false;
    WaitLimit limit_;
    InterruptHandler interrupted_;
    uint32_t packetSize_ = LoginPacketSize;
    std::vector<uint8_t> packet_;
    bool endOfMessage_ = true;
    std::vector<uint8_t> recordsIn_;   // TLS records received
    std::vector<uint8_t> recordsOut_;  // TLS records on their way out
};

}  // namespace Vantrel::Platform::Tds
