#include "Platform/Tds/Protocol/BulkLoadMessage.h"

#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/Protocol/Codes.h"
#include "Platform/Tds/Protocol/Session.h"

namespace Vantrel::Platform::Tds {

namespace {

constexpr size_t DoneSize = 13;  // type, status, command, row count
constexpr size_t NoChoice = ~size_t(0);

}  // namespace

BulkLoadMessage::BulkLoadMessage(Session& session, std::vector<uint8_t> metadata, int timeoutSeconds,
                                 std::stop_token stop)
        : session_(session),
          writer_(session.BeginRequest(PacketType::BulkLoad, timeoutSeconds, std::move(stop))),
          metadataSize_(metadata.size()) {
    writer_.Append(metadata);
}

void BulkLoadMessage::AddRow(const uint8_t* data, size_t size) {
    NewRow().Raw(data, size);
    EndRow();
}

ByteWriter& BulkLoadMessage::NewRow() {
    rowStart_ = firstByte_ + heldBytes_;
    held_.Bytes().resize(rowStart_);  // drops a row begun but never ended
    return held_;
}

void BulkLoadMessage::EndRow() {
    const size_t size = held_.Size() - rowStart_;
    sizes_.push_back(size);
    heldBytes_ += size;
    // A packet's worth of rows behind the newest is room enough to choose
    // where the message ends.
    while (HeldRows() > 1 && heldBytes_ - sizes_[firstSize_] >= writer_.PayloadCapacity())
        Release();
}

void BulkLoadMessage::Release() {
    const size_t size = sizes_[firstSize_++];
    std::vector<uint8_t>& held = held_.Bytes();
    writer_.Append(held.data() + firstByte_, size);
    firstByte_ += size;
    heldBytes_ -= size;
    ++rowsSent_;
    if (firstByte_ >= held.size() / 2) {
        held.erase(held.begin(), held.begin() + std::ptrdiff_t(firstByte_));
        firstByte_ = 0;
        sizes_.erase(sizes_.begin(), sizes_.begin() + std::ptrdiff_t(firstSize_));
        firstSize_ = 0;
    }
}

size_t BulkLoadMessage::RowsToLeaveOut() const {
    const size_t capacity = writer_.PayloadCapacity();
    // A DONE after `end` bytes of a packet sequence lies whole in one packet.
    auto doneFits = [capacity](size_t end) {
        const size_t inPacket = end % capacity;
        return inPacket == 0 || inPacket + DoneSize <= capacity;
    };
    const size_t m = HeldRows();
    std::vector<size_t> prefix(m + 1, 0);
    for (size_t i = 0; i < m; ++i)
        prefix[i + 1] = prefix[i] + sizes_[firstSize_ + i];
    size_t fallback = NoChoice;
    for (size_t out = 0; out <= m; ++out) {
        const size_t kept = m - out;
        if (out > 0 && rowsSent_ + int64_t(kept) == 0)
            break;  // every message carries at least one row
        if (!doneFits(writer_.PendingPayload() + prefix[kept]))
            continue;
        // The rows left out make a message of their own; best when its DONE fits too.
        if (out == 0 || doneFits(metadataSize_ + prefix[m] - prefix[kept]))
            return out;
        if (fallback == NoChoice)
            fallback = out;
    }
    return fallback == NoChoice ? 0 : fallback;
}

std::vector<BulkLoadMessage::Row> BulkLoadMessage::Finish() {
    const size_t out = RowsToLeaveOut();
    while (HeldRows() > out)
        Release();
    ByteWriter done;
    done.U8(Code(TokenType::Done));
    done.U16(Code(DoneStatus::Final));
    done.U16(0);
    done.U64(uint64_t(rowsSent_));
    writer_.Append(done.Bytes());
    writer_.Finish();
    session_.RequestSent();
    std::vector<Row> left;
    const uint8_t* at = held_.Bytes().data() + firstByte_;
    for (size_t i = firstSize_; i < sizes_.size(); ++i) {
        left.emplace_back(at, at + sizes_[i]);
        at += sizes_[i];
    }
    held_.Bytes().clear();
    sizes_.clear();
    firstByte_ = firstSize_ = heldBytes_ = rowStart_ = 0;
    return left;
}

void BulkLoadMessage::Abandon() { session_.AbandonRequest(writer_); }

}  // namespace Vantrel::Platform::Tds
