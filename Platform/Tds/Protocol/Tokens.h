#pragma once
// Pure parsers of the tokens of a reply: each reads one token's bytes (after
// its type byte) and returns what it holds, or throws TdsProtocolException for
// bytes that break the protocol. None of them changes any state; the session
// applies what they return.

#include "Platform/Tds/Collation.h"
#include "Platform/Tds/Protocol/ByteReader.h"
#include "Platform/Tds/Protocol/Codes.h"
#include "Platform/Tds/SqlErrors.h"
#include "Platform/Tds/TypeInfo.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace Vantrel::Platform::Tds {

// DONE, DONEPROC or DONEINPROC.
struct DoneToken {
    uint8_t Kind = Code(TokenType::Done);
    uint16_t Status = 0;
    uint16_t Command = 0;
    uint64_t RowCount = 0;

    bool HasCount() const { return HasStatus(Status, DoneStatus::Count); }
    // More results of the same reply follow.
    bool More() const { return HasStatus(Status, DoneStatus::More); }
    bool Attention() const { return HasStatus(Status, DoneStatus::Attention); }
    friend bool operator==(const DoneToken&, const DoneToken&) = default;
};
// A row count beyond 2^63 - 1 is a protocol error.
DoneToken ParseDone(ByteSource& in, TokenType kind);
// A total of DONE row counts, -1 while none was counted, with the count of
// `done` added when it carries one. TdsProtocolException when the total passes 2^63 - 1.
int64_t AddRowCount(int64_t total, const DoneToken& done);

// A server the login is sent on to (ENVCHANGE routing).
struct ServerRoute {
    QString Host;
    uint16_t Port = 0;
    friend bool operator==(const ServerRoute&, const ServerRoute&) = default;
};

// An ENVCHANGE. Only what this client applies is kept; other types are read
// and passed over.
struct EnvChange {
    uint8_t Type = 0;
    QString Database;                       // Database
    std::optional<uint32_t> PacketSize;     // PacketSize, when a number from 512 to 32767
    std::optional<Collation> NewCollation;  // Collation, when five bytes
    uint64_t TransactionDescriptor = 0;     // BeginTransaction
    bool EndsTransaction = false;           // commit, rollback, defect, transaction ended
    std::optional<ServerRoute> Route;       // Routing
    friend bool operator==(const EnvChange&, const EnvChange&) = default;
};
EnvChange ParseEnvChange(ByteSource& in);

struct LoginAck {
    uint8_t Interface = 0;
    uint32_t TdsVersion = 0;  // as LOGIN7 writes it (0x74000004)
    QString ProgramName;
    uint8_t Major = 0, Minor = 0;
    uint16_t Build = 0;
    // "16.00.1000"
    QString VersionText() const;
    friend bool operator==(const LoginAck&, const LoginAck&) = default;
};
LoginAck ParseLoginAck(ByteSource& in);

// ERROR or INFO.
SqlError ParseServerMessage(ByteSource& in);

// FEATUREEXTACK: the features acknowledged, their data passed over.
std::vector<uint8_t> ParseFeatureExtAck(ByteSource& in);

struct FedAuthInfo {
    QString StsUrl;
    QString Spn;
    friend bool operator==(const FedAuthInfo&, const FedAuthInfo&) = default;
};
FedAuthInfo ParseFedAuthInfo(ByteSource& in);

// SSPI: the server's next security token.
QByteArray ParseSspi(ByteSource& in);

int32_t ParseReturnStatus(ByteSource& in);

// RETURNVALUE: the output parameter's name; its value is passed over.
QString ParseReturnValue(ByteSource& in);

using Columns = std::shared_ptr<const std::vector<ColumnMetadata>>;
// COLMETADATA; null for "no metadata" (0xFFFF).
Columns ParseColMetadata(ByteSource& in);

// ORDER, COLINFO, TABNAME (two-byte length) and SESSIONSTATE (four-byte
// length), which this client passes over; OFFSET (four bytes).
void SkipToken(ByteSource& in, TokenType type);

}  // namespace Vantrel::Platform::Tds
