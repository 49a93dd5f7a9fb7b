#include "Platform/Tds/Protocol/MessageWriter.h"

#include "Platform/Tds/Protocol/PacketChannel.h"
#include "Platform/Tds/SecureString.h"

#include <algorithm>

namespace Vantrel::Platform::Tds {

MessageWriter::MessageWriter(PacketChannel& channel, PacketType type)
        : channel_(channel), type_(type), capacity_(channel.PacketSize()) {
    packet_.reserve(capacity_);
    packet_.resize(PacketHeaderSize);
}

void MessageWriter::Append(const uint8_t* data, size_t size) {
    while (size > 0) {
        if (packet_.size() == capacity_)
            Flush(false, false);
        const size_t take = std::min(size, capacity_ - packet_.size());
        packet_.insert(packet_.end(), data, data + take);
        data += take;
        size -= take;
    }
}

void MessageWriter::Finish(bool ignore) { Flush(true, ignore); }

void MessageWriter::WipeBuffer() { Wipe(packet_.data(), packet_.capacity()); }

void MessageWriter::Flush(bool last, bool ignore) {
    const size_t size = packet_.size();
    uint8_t status = 0;
    if (last)
        status = Code(PacketStatus::EndOfMessage) | (ignore ? Code(PacketStatus::Ignore) : 0);
    packet_[0] = Code(type_);
    packet_[1] = status;
    packet_[2] = uint8_t(size >> 8);
    packet_[3] = uint8_t(size);
    packet_[4] = packet_[5] = 0;  // SPID
    packet_[6] = packetId_++;
    packet_[7] = 0;  // window
    channel_.SendPacket(packet_.data(), size);
    packet_.resize(PacketHeaderSize);
}

}  // namespace Vantrel::Platform::Tds
