#pragma once
// TLS 1.2 over memory buffers: the channel carries the records (inside
// PRELOGIN packets during the handshake, straight on the socket after it).

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct bio_st BIO;

namespace Vantrel::Platform::Tds {

class TlsSession {
public:
    // A client for `host` (a name or an IP address). With `verify` the
    // server's certificate must chain to the system's trust store or to
    // `extraCaFile` and be made out to the host. TlsException when TLS cannot
    // be set up.
    TlsSession(const QString& host, bool verify, const QString& extraCaFile);

    // Runs the handshake as far as the bytes received allow. True once it is
    // complete; false when it waits for the server's next flight (Feed it).
    // CertificateException or TlsException when it fails.
    bool Handshake();
    // Records received from the server.
    void Feed(const uint8_t* data, size_t size);
    // Records to send to the server.
    std::vector<uint8_t> TakeOutput();
    // The same into `records` (replacing what it held), which keeps its memory.
    void TakeOutput(std::vector<uint8_t>& records);

    // Decrypts what has been fed: the bytes written to `buffer`, 0 when more
    // records are needed. TdsException when the server ended TLS or sent
    // something TLS refuses.
    size_t Decrypt(uint8_t* buffer, size_t size);
    // Encrypts; the records wait in TakeOutput().
    void Encrypt(const uint8_t* data, size_t size);

private:
    struct FreeContext {
        void operator()(SSL_CTX* context) const;
    };
    struct FreeSsl {
        void operator()(SSL* ssl) const;
    };
    void Configure(const QString& extraCaFile);
    void SetHost();
    [[noreturn]] void ThrowHandshakeFailure();

    QString host_;
    bool verify_;
    std::unique_ptr<SSL_CTX, FreeContext> context_;
    std::unique_ptr<SSL, FreeSsl> ssl_;  // owns both BIOs
    BIO* in_ = nullptr;                  // network -> TLS
    BIO* out_ = nullptr;                 // TLS -> network
};

}  // namespace Vantrel::Platform::Tds
