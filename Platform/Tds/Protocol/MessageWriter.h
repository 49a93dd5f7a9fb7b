#pragma once
// Writes one client message as packets of the connection's size. Every packet
// but the last is full, as TDS 7.3 and later require; a full packet is sent
// only once more data follows, so the last packet always carries data and the
// end-of-message flag, whatever the message's length.

#include "Platform/Tds/Protocol/Codes.h"

#include <cstdint>
#include <vector>

namespace Vantrel::Platform::Tds {

class PacketChannel;

class MessageWriter {
public:
    MessageWriter(PacketChannel& channel, PacketType type);
    void Append(const uint8_t* data, size_t size);
    void Append(const std::vector<uint8_t>& bytes) { Append(bytes.data(), bytes.size()); }
    // Sends the last packet; `ignore` asks the server to drop the message.
    void Finish(bool ignore = false);
    // Overwrites the buffered packet (for messages holding secrets).
    void WipeBuffer();

    // Data bytes a packet holds.
    size_t PayloadCapacity() const { return capacity_ - PacketHeaderSize; }
    // Data bytes in the packet not sent yet (1 to PayloadCapacity() once
    // anything was appended).
    size_t PendingPayload() const { return packet_.size() - PacketHeaderSize; }

private:
    void Flush(bool last, bool ignore);
    PacketChannel& channel_;
    PacketType type_;
    uint8_t packetId_ = 1;
    std::vector<uint8_t> packet_;
    size_t capacity_;
};

}  // namespace Vantrel::Platform::Tds
