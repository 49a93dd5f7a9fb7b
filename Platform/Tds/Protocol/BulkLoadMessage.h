#pragma once
// The rows of one INSERT BULK as a bulk-load message: COLMETADATA, one ROW
// per row, a closing DONE.
//
// Every packet but the last must be full, and the closing DONE must lie whole
// in the last packet (some servers fail the load or end the session when it
// straddles two). Where the rows end decides where the DONE falls, so the last
// rows are held back until the end is known. When ending after all of them
// would split the DONE, the message ends before the fewest of them that keeps
// it whole, and Finish() hands those rows back for another INSERT BULK.

#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/Protocol/MessageWriter.h"

#include <cstdint>
#include <stop_token>
#include <vector>

namespace Vantrel::Platform::Tds {

class Session;

class BulkLoadMessage {
public:
    using Row = std::vector<uint8_t>;

    // Starts the message with its COLMETADATA token.
    BulkLoadMessage(Session& session, std::vector<uint8_t> metadata, int timeoutSeconds, std::stop_token stop);
    // One ROW token.
    void AddRow(const uint8_t* data, size_t size);
    void AddRow(const Row& row) { AddRow(row.data(), row.size()); }
    // One ROW token written in place: its bytes go to the writer NewRow()
    // returns, then EndRow() adds them. A row never ended is never sent.
    ByteWriter& NewRow();
    void EndRow();
    // Sends the rest of the message; the rows left out, in order (usually none).
    std::vector<Row> Finish();
    // Tells the server to drop the message (see Session::AbandonRequest).
    void Abandon();
    // Rows in the message once finished.
    int64_t RowsSent() const { return rowsSent_; }

private:
    void Release();
    size_t RowsToLeaveOut() const;
    size_t HeldRows() const { return sizes_.size() - firstSize_; }

    Session& session_;
    MessageWriter writer_;
    size_t metadataSize_;
    // The rows held back, back to back from held_[firstByte_], and their
    // sizes from sizes_[firstSize_]; the space of released rows is reused
    // once it makes up half the buffer.
    ByteWriter held_;
    size_t firstByte_ = 0;
    size_t rowStart_ = 0;  // of the row being written
    std::vector<size_t> sizes_;
    size_t firstSize_ = 0;
    size_t heldBytes_ = 0;
    int64_t rowsSent_ = 0;
};

}  // namespace Vantrel::Platform::Tds
