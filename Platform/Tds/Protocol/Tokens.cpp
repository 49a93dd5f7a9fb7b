/*
 * Decodes the bodies of reply tokens into plain structs. ENVCHANGE, LOGINACK, ERROR, INFO and SSPI
 * are cut out whole by their two-byte length, so bytes a parser leaves unread go away with the
 * body and the source stands at the next token. DONE, RETURNSTATUS, RETURNVALUE and COLMETADATA
 * have no total length: their fields are read in order, unused ones too, or the next token would
 * be misread. Column types and values are left to the type and value codecs.
 */
#include "Platform/Tds/Protocol/Tokens.h"

#include "Platform/Tds/Protocol/ProtocolError.h"
#include "Platform/Tds/Protocol/ServerAddress.h"
#include "Platform/Tds/Protocol/TypeInfoCodec.h"
#include "Platform/Tds/Protocol/Values/ValueCodec.h"

#include <limits>

namespace Vantrel::Platform::Tds {

namespace {

constexpr size_t FedAuthInfoEntry = 9;  // id, length, offset

// The body of a token with a two-byte length, as its own source: its fields
// cannot reach past it.
QByteArray ShortBody(ByteSource& in) { return in.Bytes(in.U16()); }

ServerRoute ParseRoute(MemorySource& in) {
    in.U16();  // length of the routing data
    const uint8_t protocol = in.U8();
    const uint16_t port = in.U16();
    const QString server = in.UsVarChar();
    if (protocol != 0 || port == 0 || server.isEmpty())
        ThrowProtocol(QStringLiteral("a routing instruction without a TCP address"));
    // The host comes from the server text, the port from its own field.
    return {ParseDataSource(server).Host, port};
}

// Takes the new value from the front of the body and leaves what follows it unread; the body is a
// source of its own, so the next token is not shifted.
void ParseEnvChangeBody(MemorySource& in, EnvChange& e) {
    switch (EnvChangeType(e.Type)) {
    case EnvChangeType::Database: e.Database = in.BVarChar(); break;
    case EnvChangeType::PacketSize: {
        bool ok = false;
        // The size is sent as decimal text, such as "4096". Text that is no number, or a size out
        // of range, leaves PacketSize empty and is not an error.
        const uint size = in.BVarChar().toUInt(&ok);
        if (ok && size >= MinPacketSize && size <= MaxPacketSize)
            e.PacketSize = size;
        break;
    }
    case EnvChangeType::Collation:
        // The length byte: five is four bytes of info and one of sort id. With another length,
        // such as 0, NewCollation stays empty.
        if (in.U8() == 5)
            e.NewCollation = ReadCollation(in);
        break;
    case EnvChangeType::BeginTransaction: {
        const uint8_t length = in.U8();
        if (length != 8)
            ThrowProtocol(QStringLiteral("a transaction descriptor of %1 bytes").arg(length));
        e.TransactionDescriptor = in.U64();
        break;
    }
    case EnvChangeType::CommitTransaction:
    case EnvChangeType::RollbackTransaction:
    case EnvChangeType::DefectTransaction:
    case EnvChangeType::TransactionEnded: e.EndsTransaction = true; break;
    case EnvChangeType::Routing: e.Route = ParseRoute(in); break;
    default: break;
    }
}

}  // namespace

DoneToken ParseDone(ByteSource& in, TokenType kind) {
    DoneToken d;
    d.Kind = Code(kind);
    d.Status = in.U16();
    d.Command = in.U16();
    d.RowCount = in.U64();
    // Without the Count bit the field is still read, to stay in step, but its value is not judged.
    if (d.HasCount() && d.RowCount > uint64_t(std::numeric_limits<int64_t>::max()))
        ThrowProtocol(QStringLiteral("a row count beyond 2^63"));
    return d;
}

int64_t AddRowCount(int64_t total, const DoneToken& done) {
    if (!done.HasCount())
        return total;
    int64_t sum = 0;
    // The first test must come before the cast, which would make a larger count negative. A total
    // of -1 counts as 0, so -1 and a count of 5 give 5, and a further 3 gives 8.
    if (done.RowCount > uint64_t(std::numeric_limits<int64_t>::max()) ||
        __builtin_add_overflow(total < 0 ? 0 : total, int64_t(done.RowCount), &sum))
        ThrowProtocol(QStringLiteral("row counts that add up beyond 2^63"));
    return sum;
}

EnvChange ParseEnvChange(ByteSource& in) {
    MemorySource body(ShortBody(in));
    EnvChange e;
    e.Type = body.U8();
    ParseEnvChangeBody(body, e);
    return e;
}

QString LoginAck::VersionText() const {
    // The widths are minimums: 16, 0 and 1000 give "16.00.1000", and a five-digit build is not
    // cut.
    return QStringLiteral("%1.%2.%3")
        .arg(Major, 2, 10, QLatin1Char('0'))
        .arg(Minor, 2, 10, QLatin1Char('0'))
        .arg(Build, 4, 10, QLatin1Char('0'));
}

LoginAck ParseLoginAck(ByteSource& in) {
    MemorySource body(ShortBody(in));
    LoginAck a;
    a.Interface = body.U8();
    // Sent high byte first, unlike the version in LOGIN7.
    const uint32_t hi = body.U16BE();
    // The high half is read in a statement of its own because the operands of | have no fixed
    // order of evaluation. Bytes 74 00 00 04 give 0x74000004.
    a.TdsVersion = hi << 16 | body.U16BE();
    a.ProgramName = body.BVarChar();
    a.Major = body.U8();
    a.Minor = body.U8();
    const uint16_t buildHi = body.U8();
    // High byte first as well: 03 E8 is build 1000.
    a.Build = uint16_t(buildHi << 8 | body.U8());
    return a;
}

SqlError ParseServerMessage(ByteSource& in) {
    MemorySource body(ShortBody(in));
    SqlError e;
    e.Number = body.I32();
    e.State = body.U8();
    e.Class = body.U8();
    e.Message = body.UsVarChar();
    e.Server = body.BVarChar();
    e.Procedure = body.BVarChar();
    e.LineNumber = body.I32();
    return e;
}

std::vector<uint8_t> ParseFeatureExtAck(ByteSource& in) {
    std::vector<uint8_t> features;
    // The list has neither a count nor a total length; the terminator id alone ends it.
    for (uint8_t id = in.U8(); id != Code(FeatureId::Terminator); id = in.U8()) {
        features.push_back(id);
        in.Skip(in.U32());
    }
    return features;
}

FedAuthInfo ParseFedAuthInfo(ByteSource& in) {
    const uint32_t length = in.U32();
    const QByteArray data = in.Bytes(length);  // grows with the bytes that arrive
    if (data.size() < 4)
        ThrowProtocol(QStringLiteral("a FEDAUTHINFO without its count"));
    MemorySource header(data);
    const uint32_t count = header.U32();
    // Computed in 64 bits so that a huge count cannot wrap around. Two entries need 2 * 9 + 4 = 22
    // bytes.
    if (uint64_t(count) * FedAuthInfoEntry + 4 > uint64_t(data.size()))
        ThrowProtocol(QStringLiteral("a FEDAUTHINFO cut short"));
    FedAuthInfo info;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t id = header.U8();
        const uint32_t entryLength = header.U32();
        const uint32_t offset = header.U32();
        // Offsets count from the start of the data, the four count bytes included, so with one
        // entry the text can begin at 13. The length is in bytes of UTF-16 and must be even.
        if (uint64_t(offset) + entryLength > uint64_t(data.size()) || entryLength % 2)
            ThrowProtocol(QStringLiteral("a FEDAUTHINFO entry outside the token"));
        const QString value(reinterpret_cast<const QChar*>(data.constData() + offset), qsizetype(entryLength / 2));
        // Other ids are passed over, and a value that was not sent stays empty.
        if (id == Code(FedAuthInfoId::StsUrl))
            info.StsUrl = value;
        else if (id == Code(FedAuthInfoId::Spn))
            info.Spn = value;
    }
    return info;
}

QByteArray ParseSspi(ByteSource& in) { return ShortBody(in); }

int32_t ParseReturnStatus(ByteSource& in) { return in.I32(); }

QString ParseReturnValue(ByteSource& in) {
    in.U16();  // ordinal
    const QString name = in.BVarChar();
    in.U8();   // status
    in.U32();  // user type
    in.U16();  // flags
    const TypeInfo type = ReadTypeInfo(in);
    // The token does not give the value's length, so the type just read is needed to find its end.
    SkipValue(in, type);
    return name;
}

Columns ParseColMetadata(ByteSource& in) {
    const uint16_t count = in.U16();
    // Null differs from a count of 0, which gives an empty list.
    if (count == NoMetadata)
        return nullptr;
    // A new list for each description: whoever still holds the previous Columns keeps it
    // unchanged.
    auto columns = std::make_shared<std::vector<ColumnMetadata>>();
    for (int i = 0; i < count; ++i)
        columns->push_back(ReadColumn(in));
    return columns;
}

void SkipToken(ByteSource& in, TokenType type) {
    switch (type) {
    case TokenType::SessionState: in.Skip(in.U32()); return;
    case TokenType::Offset: in.Skip(4); return;
    default: in.Skip(in.U16()); return;
    }
}

}  // namespace Vantrel::Platform::Tds
