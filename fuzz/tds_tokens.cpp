// The SQL Server client's parsers of what a server sends, under libFuzzer:
// the first byte picks the parser, the rest is its input.
//   0, 1  the tokens of a reply, rows read against their COLMETADATA (1: rows
//         checked and passed over, as a reader being closed does)
//   2     a PRELOGIN reply
//   3     a SQL Browser reply, and the bytes as a data source
// A parser may fail only with the client's own failures (VantrelException);
// any other exception, a crash or a sanitizer report is a finding. Seeds in
// corpus/tds_tokens/ are replies of the test peer (tests/support/tds-peer),
// written by tds-fuzz-seeds (tests/TdsPeer).

#include "Platform/Tds/Protocol/ByteReader.h"
#include "Platform/Tds/Protocol/LoginMessages.h"
#include "Platform/Tds/Protocol/ServerAddress.h"
#include "Platform/Tds/Protocol/TokenReader.h"

#include <cstddef>
#include <cstdint>

using namespace Vantrel;
using namespace Vantrel::Platform::Tds;

namespace {

void ReadTokens(const uint8_t* data, size_t size, bool skipRows) {
    static TextCodecs codecs;  // converters are made once, as a connection keeps them
    MemorySource in(data, size);
    TokenReader reader(codecs);
    int64_t rows = -1;
    while (!in.AtEnd()) {
        const ParsedToken token = reader.Read(in, skipRows);
        if (const auto* done = std::get_if<DoneToken>(&token))
            rows = AddRowCount(rows, *done);
    }
}

void ReadBrowserReply(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    BrowserTcpPort(bytes, QStringLiteral("SQLEXPRESS"));
    ParseDataSource(QString::fromUtf8(bytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t parser = data[0];
    ++data;
    --size;
    try {
        switch (parser % 4) {
        case 0:
        case 1: ReadTokens(data, size, parser % 4 == 1); break;
        case 2: ParsePrelogin(std::vector<uint8_t>(data, data + size)); break;
        default: ReadBrowserReply(data, size); break;
        }
    } catch (const VantrelException&) {
        // The client's own failure: what a malformed reply must give.
    }
    return 0;
}
