#pragma once
// A bare TDS client for exercising the peer's less common paths (attention,
// RPC, transaction-manager requests, access tokens, routing) that FreeTDS's
// tools do not reach. Unencrypted; the peer under test offers no TLS.

#include "tests/support/tds-peer/Wire.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace Vantrel::Testing::TdsPeer {

// One token of a reply, decoded as far as the tests need.
struct TokenIn {
    uint8_t Type = 0;
    QByteArray Body;          // raw bytes after the type (and length, where there is one)
    uint16_t DoneStatus = 0;  // DONE / DONEPROC / DONEINPROC
    uint64_t DoneRows = 0;
    uint8_t EnvType = 0;        // ENVCHANGE
    QByteArray EnvNew, EnvOld;  // ENVCHANGE values with their length prefixes removed
    int32_t Number = 0;         // ERROR / INFO
    QString Text;               // ERROR / INFO message, RETURNVALUE name
    std::vector<RowValue> Row;  // ROW / NBCROW / RETURNVALUE (one value)
    int32_t ReturnStatus = 0;
};

class RawClient {
public:
    explicit RawClient(uint16_t port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void Send(uint8_t type, const QByteArray& payload);
    // One packet: its status byte and payload.
    QByteArray ReadPacket(uint8_t* status = nullptr, uint8_t* type = nullptr);
    // Packets up to and including the one marked end-of-message.
    QByteArray ReadMessage(size_t* largestPacket = nullptr);

    // PRELOGIN without encryption; `fedAuth` adds FEDAUTHREQUIRED.
    QByteArray Prelogin(bool fedAuth = false);
    struct LoginOptions {
        QString User;
        QString Password;
        uint32_t PacketSize = 4096;
        int FedAuthLibrary = 0;  // 1 token in the login, 2 MSAL workflow
        QString Token;
    };
    static QByteArray Login7(const LoginOptions& o);
    // PRELOGIN and LOGIN7; returns the login reply's tokens.
    std::vector<TokenIn> Login(const LoginOptions& o);

    static QByteArray Batch(const QString& sql, uint64_t descriptor = 0);
    static QByteArray AllHeaders(uint64_t descriptor);

    std::vector<TokenIn> Tokens(const QByteArray& message);

private:
    int fd_ = -1;
    uint8_t packetId_ = 1;
    std::vector<Column> columns_;  // of the last COLMETADATA
};

const TokenIn* Find(const std::vector<TokenIn>& tokens, uint8_t type, int nth = 0);

}  // namespace Vantrel::Testing::TdsPeer
