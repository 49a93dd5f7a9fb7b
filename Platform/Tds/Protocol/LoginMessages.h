#pragma once
// Messages of the login sequence: PRELOGIN and its reply, LOGIN7 and the
// federated-authentication token.

#include "Platform/Tds/Protocol/Codes.h"
#include "Platform/Tds/SecureString.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace Vantrel::Platform::Tds {

std::vector<uint8_t> BuildPrelogin(bool fedAuth);

struct PreloginReply {
    EncryptionOption Encryption = EncryptionOption::NotSupported;
    bool FedAuthRequired = false;
    uint32_t Version = 0;
    QByteArray Nonce;  // NONCEOPT: 32 bytes to echo after a federated token; empty when none
};
PreloginReply ParsePrelogin(const std::vector<uint8_t>& payload);
// The largest PRELOGIN reply read: a real one is a few dozen bytes.
constexpr size_t LargestPreloginReply = 64 * 1024;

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

}  // namespace Vantrel::Platform::Tds
