/*
 * Runs the client side of TLS purely in memory, without touching a socket. Bytes from the server
 * go in through Feed and land in in_; what OpenSSL wants to send gathers in out_ until TakeOutput
 * fetches it. The caller repeats Handshake, sending the output and feeding the answer, until it
 * returns true. After that Encrypt fills out_ with records and Decrypt reads plain text from what
 * was fed. Failures are thrown with the text of OpenSSL's error queue, which is why that queue is
 * cleared before the TLS calls.
 */
#include "Platform/Tds/Protocol/TlsSession.h"

#include "Platform/Tds/SqlErrors.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <climits>

namespace Vantrel::Platform::Tds {

namespace {

// Empties the thread's error queue, oldest entry first, so a second call for the same failure
// finds nothing.
QString OpenSslErrors() {
    QString text;
    while (unsigned long e = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(e, buffer, sizeof buffer);
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += QString::fromLatin1(buffer);
    }
    return text.isEmpty() ? QStringLiteral("no further detail") : text;
}

bool IsIpAddress(const QByteArray& host) {
    // Sixteen bytes, enough for either family; the parsed value itself is not used.
    in6_addr scratch;
    return inet_pton(AF_INET, host.constData(), &scratch) == 1 || inet_pton(AF_INET6, host.constData(), &scratch) == 1;
}

// OpenSSL takes lengths as int, so a larger size_t has to be split before the cast. 3 GiB, for
// example, goes through in three pieces of 1073741823 bytes and one of 3.
constexpr int LargestWrite = INT_MAX / 2;

}  // namespace

void TlsSession::FreeContext::operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
// Also frees the two memory BIOs that SSL_set_bio handed over, so in_ and out_ must not be freed
// separately.
void TlsSession::FreeSsl::operator()(SSL* ssl) const { SSL_free(ssl); }

TlsSession::TlsSession(const QString& host, bool verify, const QString& extraCaFile) : host_(host), verify_(verify) {
    ERR_clear_error();
    context_.reset(SSL_CTX_new(TLS_client_method()));
    if (!context_)
        throw TlsException(QStringLiteral("TLS could not be set up: %1.").arg(OpenSslErrors()), true);
    // Must come before SSL_new, which copies the context's settings into the session.
    Configure(extraCaFile);
    ssl_.reset(SSL_new(context_.get()));
    // Held by smart pointers until both exist, so that a failure of one allocation does not leak
    // the other.
    std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new(BIO_s_mem()), &BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    if (!ssl_ || !in || !out)
        throw TlsException(QStringLiteral("TLS could not be set up: %1.").arg(OpenSslErrors()), true);
    // The session owns both memory buffers from here on.
    in_ = in.release();
    out_ = out.release();
    SSL_set_bio(ssl_.get(), in_, out_);
    SSL_set_connect_state(ssl_.get());
    SetHost();
}

void TlsSession::Configure(const QString& extraCaFile) {
    SSL_CTX* context = context_.get();
    // TDS 7.4 carries only the handshake inside PRELOGIN packets; TLS 1.3
    // sends messages after its handshake that this framing cannot carry.
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
    // A renegotiation could make SSL_write ask for input in mid-stream, which Encrypt treats as a
    // failure.
    SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_TICKET);
    // Without verification the handshake goes on whatever the certificate check finds, and
    // extraCaFile is not even opened, so a wrong path goes unnoticed.
    if (!verify_) {
        SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
        return;
    }
    SSL_CTX_set_default_verify_paths(context);
    // The extra file adds to the system's authorities and does not replace them.
    if (!extraCaFile.isEmpty() &&
        SSL_CTX_load_verify_locations(context, extraCaFile.toLocal8Bit().constData(), nullptr) != 1)
        throw TlsException(QStringLiteral("The certificate authority file %1 could not be read: %2.")
                               .arg(extraCaFile, OpenSslErrors()),
                           true);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
}

void TlsSession::SetHost() {
    const QByteArray host = host_.toUtf8();
    const bool isAddress = IsIpAddress(host);
    // Server name indication allows DNS names only, not address literals. It is sent without
    // verification too, as the server may choose its certificate by it.
    if (!isAddress)
        SSL_set_tlsext_host_name(ssl_.get(), host.constData());
    if (!verify_)
        return;
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl_.get());
    // An address is compared with the certificate's IP entries, a name with its DNS names, so the
    // two need different calls.
    if (isAddress) {
        X509_VERIFY_PARAM_set1_ip_asc(param, host.constData());
    } else {
        // A wildcard stands for a whole left-most label only ("*.example.com",
        // never "db*.example.com"); the subject's CN counts only without DNS names.
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        X509_VERIFY_PARAM_set1_host(param, host.constData(), size_t(host.size()));
    }
}

// False means that more input is needed: send what TakeOutput gives, Feed the reply and call
// again. An empty memory BIO reports "retry", not end of file, and so leads to
// SSL_ERROR_WANT_READ.
bool TlsSession::Handshake() {
    ERR_clear_error();
    const int rc = SSL_do_handshake(ssl_.get());
    if (rc == 1)
        return true;
    if (SSL_get_error(ssl_.get(), rc) == SSL_ERROR_WANT_READ)
        return false;
    ThrowHandshakeFailure();
}

void TlsSession::ThrowHandshakeFailure() {
    const long result = SSL_get_verify_result(ssl_.get());
    // Looked at before the error queue, because it names the exact reason for the refusal. With
    // verification off a bad result did not stop the handshake, so it is passed over.
    if (verify_ && result != X509_V_OK) {
        if (result == X509_V_ERR_HOSTNAME_MISMATCH || result == X509_V_ERR_IP_ADDRESS_MISMATCH)
            throw CertificateException(QStringLiteral("The server's certificate was refused: it is not made out to %1. "
                                                      "Connect with the name the certificate gives, or trust the "
                                                      "server certificate if you know the server.")
                                           .arg(host_),
                                       true);
        throw CertificateException(QStringLiteral("The server's certificate was refused: %1. Install the "
                                                  "certificate's issuer in the system's trust store, or trust the "
                                                  "server certificate if you know the server.")
                                       .arg(QString::fromLatin1(X509_verify_cert_error_string(result))),
                                   true);
    }
    throw TlsException(QStringLiteral("The secure connection to %1 could not be set up: %2. Check that the server "
                                      "supports TLS 1.2.")
                           .arg(host_, OpenSslErrors()),
                       true);
}

void TlsSession::Feed(const uint8_t* data, size_t size) {
    while (size > 0) {
        const int n = BIO_write(in_, data, int(std::min<size_t>(size, LargestWrite)));
        if (n <= 0)
            throw TlsException(QStringLiteral("TLS could not take the server's data: %1.").arg(OpenSslErrors()), true);
        data += n;
        size -= size_t(n);
    }
}

std::vector<uint8_t> TlsSession::TakeOutput() {
    std::vector<uint8_t> out;
    TakeOutput(out);
    return out;
}

// Replaces the contents of `records` and leaves out_ empty; the vector's capacity is reused. With
// nothing pending the result is empty.
void TlsSession::TakeOutput(std::vector<uint8_t>& records) {
    records.resize(BIO_ctrl_pending(out_));
    size_t at = 0;
    while (at < records.size()) {
        const int n = BIO_read(out_, records.data() + at, int(std::min<size_t>(records.size() - at, LargestWrite)));
        if (n <= 0)
            break;
        at += size_t(n);
    }
    records.resize(at);
}

// 0 means that no complete record is there yet, not that the connection ended; a close by the
// server throws. One Feed may bring several records, so call again until 0 comes back.
size_t TlsSession::Decrypt(uint8_t* buffer, size_t size) {
    ERR_clear_error();
    const int n = SSL_read(ssl_.get(), buffer, int(std::min<size_t>(size, LargestWrite)));
    if (n > 0)
        return size_t(n);
    const int e = SSL_get_error(ssl_.get(), n);
    if (e == SSL_ERROR_WANT_READ)
        return 0;
    if (e == SSL_ERROR_ZERO_RETURN)
        throw TdsException(QStringLiteral("The server closed the connection. Open a new connection and try again."),
                           true);
    throw TdsException(QStringLiteral("The secure connection to the server failed: %1. Open a new connection and "
                                      "try again.")
                           .arg(OpenSslErrors()),
                       true);
}

// Call only after Handshake has returned true; before that SSL_write would try the handshake
// itself and end in the exception for want of input. The records stay in out_ until TakeOutput is
// called.
void TlsSession::Encrypt(const uint8_t* data, size_t size) {
    while (size > 0) {
        ERR_clear_error();
        const int n = SSL_write(ssl_.get(), data, int(std::min<size_t>(size, LargestWrite)));
        if (n <= 0)
            throw TdsException(QStringLiteral("Encrypting data for the server failed: %1.").arg(OpenSslErrors()), true);
        data += n;
        size -= size_t(n);
    }
}

}  // namespace Vantrel::Platform::Tds
