#pragma once
// The numbers of the TDS 7.4 wire format in one place: packet types and
// status bits, token types, DONE status bits, ENVCHANGE types, PRELOGIN
// options, transaction-manager requests and login features. Code elsewhere
// names these; it never spells a bare code.

#include <QString>

#include <cstdint>
#include <type_traits>

namespace Vantrel::Platform::Tds {

// The byte (or word) a named code stands for.
template <typename E>
constexpr std::underlying_type_t<E> Code(E e) {
    return static_cast<std::underlying_type_t<E>>(e);
}

enum class PacketType : uint8_t {
    SqlBatch = 0x01,
    Rpc = 0x03,
    Reply = 0x04,
    Attention = 0x06,
    BulkLoad = 0x07,
    FedAuthToken = 0x08,
    TransactionManager = 0x0E,
    Login7 = 0x10,
    Sspi = 0x11,
    Prelogin = 0x12,
};

// Bits of the packet header's status byte.
enum class PacketStatus : uint8_t { EndOfMessage = 0x01, Ignore = 0x02 };

constexpr size_t PacketHeaderSize = 8;
constexpr uint32_t MinPacketSize = 512, MaxPacketSize = 32767, LoginPacketSize = 4096;

enum class TokenType : uint8_t {
    Offset = 0x78,
    ReturnStatus = 0x79,
    ColMetadata = 0x81,
    TabName = 0xA4,
    ColInfo = 0xA5,
    Order = 0xA9,
    Error = 0xAA,
    Info = 0xAB,
    ReturnValue = 0xAC,
    LoginAck = 0xAD,
    FeatureExtAck = 0xAE,
    Row = 0xD1,
    NbcRow = 0xD2,
    EnvChange = 0xE3,
    SessionState = 0xE4,
    Sspi = 0xED,
    FedAuthInfo = 0xEE,
    Done = 0xFD,
    DoneProc = 0xFE,
    DoneInProc = 0xFF,
};

// Bits of a DONE, DONEPROC or DONEINPROC token's status.
enum class DoneStatus : uint16_t {
    Final = 0x00,
    More = 0x01,
    Error = 0x02,
    InTransaction = 0x04,
    Count = 0x10,
    Attention = 0x20,
    ServerError = 0x100,
};

// The CurCmd of a DONE token for a SELECT, whose count is not of changed rows.
constexpr uint16_t CurrentCommandSelect = 0xC1;
// COLMETADATA's count when no metadata follows.
constexpr uint16_t NoMetadata = 0xFFFF;

enum class EnvChangeType : uint8_t {
    Database = 1,
    Language = 2,
    PacketSize = 4,
    Collation = 7,
    BeginTransaction = 8,
    CommitTransaction = 9,
    RollbackTransaction = 10,
    DefectTransaction = 12,
    TransactionEnded = 17,
    Routing = 20,
};

enum class PreloginOption : uint8_t {
    Version = 0x00,
    Encryption = 0x01,
    Instance = 0x02,
    ThreadId = 0x03,
    Mars = 0x04,
    FedAuthRequired = 0x06,
    Nonce = 0x07,
    Terminator = 0xFF,
};

enum class EncryptionOption : uint8_t { Off = 0, On = 1, NotSupported = 2, Required = 3 };

// Requests of a transaction-manager message.
enum class TransactionRequest : uint16_t { Begin = 5, Commit = 7, Rollback = 8 };

// Bits of LOGIN7's option flags.
enum class Login7Options1 : uint8_t { UseDatabase = 0x20, DatabaseFatal = 0x40, SetLanguage = 0x80 };
enum class Login7Options2 : uint8_t { LanguageFatal = 0x01, Odbc = 0x02, IntegratedSecurity = 0x80 };
enum class Login7Options3 : uint8_t { Extension = 0x10 };

enum class FeatureId : uint8_t { FedAuth = 0x02, Terminator = 0xFF };
constexpr uint8_t FedAuthLibraryMsal = 0x02;
constexpr uint8_t FedAuthWorkflowDefault = 0x03;

// Entries of a FEDAUTHINFO token.
enum class FedAuthInfoId : uint8_t { StsUrl = 0x01, Spn = 0x02 };

// ALL_HEADERS entry types.
enum class AllHeadersType : uint16_t { TransactionDescriptor = 2 };

// Procedures an RPC names by number.
enum class ProcedureId : uint16_t { ExecuteSql = 10 };

// Flags of COLMETADATA columns.
namespace ColumnFlag {
constexpr uint16_t Nullable = 0x0001, UpdateableUnknown = 0x0008, Identity = 0x0010, Computed = 0x0020;
}

constexpr uint32_t TdsVersion74 = 0x74000004;
// SQL Server 2008 and 2008 R2 answer a 7.4 login with 7.3, whose replies
// this client reads alike.
constexpr uint32_t TdsVersion73A = 0x730A0003, TdsVersion73B = 0x730B0003;

// Server message severities: up to InfoClass information, from FatalClass
// errors after which the server closes the connection.
constexpr int InfoClass = 10, FatalClass = 20;

bool IsDoneToken(uint8_t type);
bool HasStatus(uint16_t status, DoneStatus flag);
// A code as messages show it: "0x1f".
QString CodeText(unsigned code);

}  // namespace Vantrel::Platform::Tds
