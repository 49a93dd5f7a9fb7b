#include "Platform/Tds/Protocol/MessageWriter.h"

#include "Platform/Tds/Protocol/PacketChannel.h"
#include "Platform/Tds/SecureString.h"

#include <algorithm>

namespace Vantrel::Platform::Tds {

namespace {
// Full packets are held until this many bytes of them wait.
constexpr size_t SendAtOnce = 64 * 1024;
}  // namespace

MessageWriter::MessageWriter(PacketChannel& channel, PacketType type)
        : channel_(channel), type_(type), capacity_(channel.PacketSize()) {
    buffer_.reserve(SendAtOnce + capacity_);
    buffer_.resize(PacketHeaderSize);
}

void MessageWriter::Append(const uint8_t* data, size_t size) {
    while (size > 0) {
        if (buffer_.size() - current_ == capacity_)
            Flush(false, false);
        const size_t take = std::min(size, capacity_ - (buffer_.size() - current_));
        buffer_.insert(buffer_.end(), data, data + take);
        data += take;
        size -= take;
    }
}

void MessageWriter::Finish(bool ignore) { Flush(true, ignore); }

void MessageWriter::WipeBuffer() { Wipe(buffer_.data(), buffer_.capacity()); }

void MessageWriter::Flush(bool last, bool ignore) {
    const size_t size = buffer_.size() - current_;
    uint8_t status = 0;
    if (last)
        status = Code(PacketStatus::EndOfMessage) | (ignore ? Code(PacketStatus::Ignore) : 0);
    uint8_t* packet = buffer_.data() + current_;
    packet[0] = Code(type_);
    packet[1] = status;
    packet[2] = uint8_t(size >> 8);
    packet[3] = uint8_t(size);
    packet[4] = packet[5] = 0;  // SPID
    packet[6] = packetId_++;
    packet[7] = 0;  // window
    if (last || buffer_.size() >= SendAtOnce) {
        channel_.SendPacket(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    current_ = buffer_.size();
    buffer_.resize(current_ + PacketHeaderSize);
}

}  // namespace Vantrel::Platform::Tds
