#pragma once
// Writes one client message as packets of the connection's size. Every packet
// but the last is full, as TDS 7.3 and later require; a full packet is sent
// only once more data follows, so the last packet always carries data and the
// end-of-message flag, whatever the message's length. Full packets of a long
// message go to the connection a few at a time (fewer writes and TLS
// records), the last one at once.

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
    // Data bytes in the packet being filled (1 to PayloadCapacity() once
    // anything was appended).
    size_t PendingPayload() const { return buffer_.size() - current_ - PacketHeaderSize; }

private:
    void Flush(bool last, bool ignore);
    PacketChannel& channel_;
    PacketType type_;
    uint8_t packetId_ = 1;
    // Full packets not sent yet, then the packet being filled from current_.
    std::vector<uint8_t> buffer_;
    size_t current_ = 0;
    size_t capacity_;
};

}  // namespace Vantrel::Platform::Tds
