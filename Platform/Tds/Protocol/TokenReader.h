#pragma once
// Reads a reply's tokens one at a time with the pure parsers: the type byte,
// then the token's parser. It keeps the columns of the last COLMETADATA so
// that rows can be read against them. What the tokens mean for the connection
// is the session's to apply.

#include "Platform/Tds/Protocol/ByteReader.h"
#include "Platform/Tds/Protocol/RowReader.h"
#include "Platform/Tds/Protocol/TextCodec.h"
#include "Platform/Tds/Protocol/Tokens.h"

#include <variant>
#include <vector>

namespace Vantrel::Platform::Tds {

struct MetadataToken {
    Columns Value;  // null for "no metadata"
};
struct RowToken {};  // the values are in TokenReader::Row()
struct MessageToken {
    SqlError Message;
    bool IsError = false;  // ERROR rather than INFO
};
struct FeatureAckToken {
    std::vector<uint8_t> Features;
};
struct SspiToken {
    QByteArray Data;
};
struct ReturnStatusToken {
    int32_t Value = 0;
};
struct ReturnValueToken {
    QString Name;
};
struct PassedOverToken {};  // ORDER, COLINFO, TABNAME, SESSIONSTATE, OFFSET

using ParsedToken = std::variant<MetadataToken, RowToken, DoneToken, MessageToken, EnvChange, LoginAck, FeatureAckToken,
                                 FedAuthInfo, SspiToken, ReturnStatusToken, ReturnValueToken, PassedOverToken>;

class TokenReader {
public:
    explicit TokenReader(TextCodecs& codecs) : codecs_(codecs) {}

    // Reads one token. A ROW or NBCROW is read against the last COLMETADATA's
    // columns into Row(), or checked and passed over when `skipRows`.
    ParsedToken Read(ByteSource& in, bool skipRows);
    const Columns& CurrentColumns() const { return columns_; }
    std::vector<RowValue>& Row() { return row_; }
    // Forgets the columns (a new request).
    void Reset() { columns_.reset(); }

private:
    ParsedToken ReadRowToken(ByteSource& in, RowForm form, bool skip);

    TextCodecs& codecs_;
    Columns columns_;
    std::vector<RowValue> row_;
};

}  // namespace Vantrel::Platform::Tds
