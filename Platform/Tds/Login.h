#pragma once
// Messages of the login sequence: server address, SQL Browser, PRELOGIN,
// LOGIN7 and the federated-authentication token.

#include "Platform/Tds/SecureString.h"
#include "Platform/Tds/Wire.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace Vantrel::Platform::Tds {

namespace PacketType {
constexpr uint8_t SqlBatch = 0x01, Rpc = 0x03, Reply = 0x04, Attention = 0x06, BulkLoad = 0x07, FedAuthToken = 0x08,
                  TransactionManager = 0x0E, Login7 = 0x10, Sspi = 0x11, Prelogin = 0x12;
}

// A data source as a user writes it: host, "host,port", "host\instance",
// with an optional "tcp:" prefix; "." and "(local)" name this computer.
struct ServerAddress {
    QString Host;
    std::optional<uint16_t> Port;
    QString Instance;
};
ServerAddress ParseDataSource(const QString& dataSource);

// The SQL Browser request for an instance's port and the reading of its reply.
QByteArray BrowserRequest(const QString& instance);
std::optional<uint16_t> BrowserTcpPort(const QByteArray& reply, const QString& instance);

namespace Encryption {
constexpr uint8_t Off = 0, On = 1, NotSupported = 2, Required = 3;
}

std::vector<uint8_t> BuildPrelogin(bool fedAuth);

struct PreloginReply {
    uint8_t Encryption = Encryption::NotSupported;
    bool FedAuthRequired = false;
    uint32_t Version = 0;
    QByteArray Nonce;  // NONCEOPT: 32 bytes to echo after a federated token; empty when none
};
PreloginReply ParsePrelogin(const std::vector<uint8_t>& payload);

struct Login7Request {
    uint32_t PacketSize = 4096;
    QString HostName;
    QString UserName;
    const SecureString* Password = nullptr;
    QString AppName;
    QString ServerName;
    QString ClientInterface = QStringLiteral("Vantrel TDS");
    QString Language;
    QString Database;
    QByteArray Sspi;  // first token of an integrated login
    bool Integrated = false;
    bool FedAuth = false;      // announce the FEDAUTH feature (token through FEDAUTHINFO)
    bool FedAuthEcho = false;  // the server's PRELOGIN asked for federated authentication
    uint32_t ClientPid = 0;
};
// The LOGIN7 payload. The caller wipes it after sending (it holds the
// scrambled password).
std::vector<uint8_t> BuildLogin7(const Login7Request& request);

// The password transform of LOGIN7: nibbles swapped, then XOR 0xA5.
uint8_t ScramblePasswordByte(uint8_t b);

// The FEDAUTH token message payload: length, token as UTF-16LE with its
// length, then the server's PRELOGIN nonce when it sent one.
std::vector<uint8_t> BuildFedAuthToken(QStringView token, const QByteArray& nonce);

constexpr uint32_t TdsVersion74 = 0x74000004;
constexpr uint8_t FeatureFedAuth = 0x02;
constexpr uint8_t FedAuthLibraryMsal = 0x02;
constexpr uint8_t FedAuthWorkflowDefault = 0x03;

}  // namespace Vantrel::Platform::Tds
