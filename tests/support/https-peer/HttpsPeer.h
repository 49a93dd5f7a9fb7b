#pragma once
// A loopback HTTPS server for tests: it listens on 127.0.0.1 (port chosen by
// the system) on threads of its own, speaks TLS with a certificate made for
// it at start (signed by a test CA of its own) and hands every HTTP/1.1
// request to a handler that returns a scripted response. Every request is
// recorded byte for byte, also those that are never answered.
//
// Typical use:
//   Testing::HttpsPeer peer([](const Testing::HttpsRequest& request) {
//       return Testing::HttpsResponse::Json(200, R"({"ok":true})");
//   });
//   peer.TrustInThisProcess();      // Qt clients of this process trust its CA
//   ... send to peer.Url("/path") ...
//   EXPECT_EQ(peer.Requests().at(0).Body, ...);
//
// The handler runs on the connection's thread (one thread per connection); it
// must be thread-safe when several connections are open at once. The peer is
// stopped, and every connection closed, by its destructor.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Vantrel::Testing {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as the client sent it.
struct HttpsRequest {
    int Connection = 0;  // which connection carried it, 1 for the first accepted
    QByteArray Method;
    QByteArray Target;  // as in the request line: path and query
    QByteArray Version;
    HttpHeaders Headers;  // names and values as sent (values trimmed), in order
    QByteArray Head;      // request line and header lines up to and including the blank line, exactly as received
    QByteArray Body;      // the body (a chunked body decoded)

    // The first header of that name, ignoring case; empty when there is none.
    QByteArray Header(const QByteArray& name) const;
    bool HasHeader(const QByteArray& name) const;
    // Path of the target without its query.
    QByteArray Path() const;
    // The decoded value of one query item of the target; empty when absent.
    QString Query(const QString& name) const;
};

// A piece of a response body sent after a pause.
struct HttpsPiece {
    std::chrono::milliseconds Delay{0};
    QByteArray Bytes;
};

// How a response's body is delimited on the wire.
enum class HttpsFraming {
    ContentLength,  // "Content-Length" added unless the headers already hold one
    Chunked,        // "Transfer-Encoding: chunked" added unless present; each piece is one chunk
    UntilClose,     // no length: the connection is closed after the body
};

// What the peer answers. Headers are written as given, in order; the framing
// header is added as described above.
struct HttpsResponse {
    int Status = 200;
    // The reason phrase; absent: the standard phrase of the status (or none).
    std::optional<QByteArray> Reason;
    HttpHeaders Headers;
    QByteArray Body;
    // When not empty, the body is sent as these pieces, each after its pause,
    // and `Body` is not used.
    std::vector<HttpsPiece> Pieces;
    HttpsFraming Framing = HttpsFraming::ContentLength;
    // A pause before the status line.
    std::chrono::milliseconds Delay{0};
    // The connection is dropped after this many body bytes although the head
    // promised the whole body.
    std::optional<qsizetype> DropAfter;
    // The request is never answered: the connection stays open and silent
    // until the client gives up or the peer stops.
    bool NeverAnswer = false;
    // Close the connection after this response.
    bool Close = false;

    static HttpsResponse Text(int status, QByteArray body, QByteArray contentType = "text/plain; charset=utf-8");
    static HttpsResponse Json(int status, QByteArray body);
    static HttpsResponse Redirect(int status, QByteArray location);
    static HttpsResponse Hang();
    // The standard reason phrase of a status code; empty for codes without one.
    static QByteArray StandardReason(int status);
};

using HttpsHandler = std::function<HttpsResponse(const HttpsRequest&)>;

// Which CA signs a peer's certificate.
enum class HttpsPeerCa {
    Shared,    // one test CA for every peer of the process: trusting it once trusts them all
    Separate,  // a CA of the peer's own (named apart), for a peer that clients must not trust
};

class HttpsPeer {
public:
    // Starts listening at once. Without a handler every request gets 404.
    explicit HttpsPeer(HttpsHandler handler = {}, HttpsPeerCa ca = HttpsPeerCa::Shared);
    ~HttpsPeer();
    HttpsPeer(const HttpsPeer&) = delete;
    HttpsPeer& operator=(const HttpsPeer&) = delete;

    // Replaces the handler for requests that arrive from now on.
    void SetHandler(HttpsHandler handler);

    quint16 Port() const;
    // "https://127.0.0.1:<port>".
    QString Origin() const;
    // The origin followed by `pathAndQuery` (which starts with "/").
    QUrl Url(const QString& pathAndQuery) const;

    // Every request received so far, in order of arrival.
    std::vector<HttpsRequest> Requests() const;
    // Waits until at least `count` requests have arrived; false on time-out.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    // Connections accepted so far.
    int Connections() const;
    // Forgets the recorded requests.
    void ClearRequests();

    // The PEM file of the CA that signed the peer's certificate.
    const QString& CaFile() const;
    // Lets every Qt network client of this process trust that CA (it is added
    // to the default TLS configuration), so production code runs unchanged
    // against the peer. Only tests call this.
    void TrustInThisProcess() const;

    struct State;  // shared with the peer's threads

private:
    std::shared_ptr<State> state_;
};

}  // namespace Vantrel::Testing
