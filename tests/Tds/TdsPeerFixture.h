#pragma once
// The client against the loopback TDS peer: a fixture that starts peers with
// test certificates and opens connections to them, and helpers that script
// replies as raw token bytes and sum up how a call ended.

#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/SqlConnection.h"
#include "tests/Tds/TdsTestSupport.h"
#include "tests/support/fixtures/TestCertificates.h"
#include "tests/support/tds-peer/TdsPeer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Testing::Tds {

namespace Peer = Vantrel::Testing::TdsPeer;

extern const QString PeerPassword;

Peer::Column Col(const char* name, Peer::SqlType type, int length = 0, bool nullable = true);

class TdsClient : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    Peer::Options PeerOptions(const CertificateFiles& certs);
    Peer::Options PeerOptions() { return PeerOptions(*ca_); }
    Peer::Peer& StartPeer(Peer::Handler handler = {}, std::optional<Peer::Options> options = {});
    static QString Settings(uint16_t port, const QString& extra = {});
    std::unique_ptr<Platform::Tds::SqlConnection> Connection(uint16_t port, const QString& extra = {},
                                                             const QString& password = PeerPassword);
    std::unique_ptr<Platform::Tds::SqlConnection> Open(uint16_t port, const QString& extra = {});
    // A query of the connection answers; the peer's handler is replaced.
    static void ExpectUsable(Platform::Tds::SqlConnection& c, Peer::Peer& peer);

    static inline QTemporaryDir* dir_ = nullptr;
    static inline CertificateFiles* ca_ = nullptr;
    static inline CertificateFiles* selfSigned_ = nullptr;
    static inline CertificateFiles* other_ = nullptr;
    std::vector<std::unique_ptr<Peer::Peer>> peers_;
};

// A peer that describes a table to SELECT TOP 0 and takes bulk loads.
struct BulkPeer {
    std::vector<Peer::Column> Columns;
    Peer::Handler Handler() const;
};

// Token bytes for Peer::Reply::Raw.
QByteArray Tokens(const Platform::Tds::ByteWriter& w);
void WriteDoneToken(Platform::Tds::ByteWriter& w, uint8_t token, uint16_t status, uint16_t command = 0,
                    uint64_t rows = 0);
void WriteLoginAck(Platform::Tds::ByteWriter& w, uint32_t tdsVersion);
void WriteEnvChange(Platform::Tds::ByteWriter& w, uint8_t type, QStringView newValue, QStringView oldValue);

// How a call ended: the server's errors when it threw SqlException; the kind
// and text of any other failure; whether it left the connection unusable.
struct Outcome {
    std::optional<Platform::Tds::SqlException> Sql;
    std::string Kind = "no failure";
    QString Failure;
    bool Unusable = false;
    std::string Describe() const;
};

Outcome OutcomeOfCall(const std::function<void()>& run);
template <typename F>
Outcome OutcomeOf(F&& run) {
    return OutcomeOfCall(std::function<void()>(std::forward<F>(run)));
}

}  // namespace Vantrel::Testing::Tds
