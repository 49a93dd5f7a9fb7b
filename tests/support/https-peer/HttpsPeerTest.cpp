// The loopback HTTPS peer, driven by the project's own HTTP client: requests
// recorded byte for byte, scripted answers, bodies in timed pieces, a dropped
// connection, a silent request, redirects, and trust limited to the test CA.

#include "tests/support/https-peer/HttpsPeer.h"

#include "Core/Http/HttpClient.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <stop_token>
#include <thread>

namespace Vantrel::Testing {
namespace {

using namespace std::chrono_literals;
using Core::Http::HttpClient;
using Core::Http::HttpRequest;
using Core::Http::HttpRequestException;
using Core::Http::HttpResponse;
using Core::Http::HttpTimeoutException;

// Sets the URL alone; all other members keep the defaults of HttpRequest, so a test that needs a
// method, headers or content fills in its own request, as the first test does.
HttpRequest Get(const QUrl& url) {
    HttpRequest request;
    request.Request.setUrl(url);
    return request;
}

// Builds a new client for each call, so a test can pick its own time-out. The default stop token
// has no stop source behind it and can't cancel anything.
HttpResponse Send(const HttpRequest& request, std::chrono::milliseconds timeout = 30s, std::stop_token stop = {}) {
    return HttpClient(timeout).Send(request, stop);
}

TEST(HttpsPeer, RecordsTheRequestByteForByteAndAnswersAsScripted) {
    HttpsPeer peer([](const HttpsRequest&) {
        HttpsResponse response = HttpsResponse::Json(201, R"({"made":true})");
        response.Reason = "Made Here";
        response.Headers.append(qMakePair(QByteArray("X-Answer"), QByteArray("forty two")));
        return response;
    });
    // Has to come before the request: the CA goes into the default TLS configuration, and without
    // it the handshake with the peer's test certificate would fail.
    peer.TrustInThisProcess();

    HttpRequest request;
    request.Method = "POST";
    request.Request.setUrl(peer.Url(QStringLiteral("/a/b?x=1&y=%20z")));
    request.Request.setRawHeader("Content-Type", "application/json");
    request.Request.setRawHeader("X-Custom", "one two");
    // The length is passed explicitly because the content holds a NUL byte: 10 bytes of JSON (the
    // accented letter takes two), CR LF, the NUL and "tail" make 17. Without it QByteArray would
    // stop at the NUL and keep only 12.
    request.Content = QByteArray("{\"q\":\"\xC3\xA9\"}\r\n\0tail", 17);
    const HttpResponse response = Send(request);

    EXPECT_EQ(response.StatusCode, 201);
    EXPECT_EQ(response.ReasonPhrase, "Made Here");
    EXPECT_EQ(response.Header("x-answer"), "forty two");
    EXPECT_EQ(response.Content, R"({"made":true})");

    const std::vector<HttpsRequest> seen = peer.Requests();
    // ASSERT rather than EXPECT, since the lines below index seen[0], which must not happen on an
    // empty vector.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Method, "POST");
    EXPECT_EQ(seen[0].Target, "/a/b?x=1&y=%20z");
    EXPECT_EQ(seen[0].Path(), "/a/b");
    // Query() decodes the item, so "%20z" becomes " z", while Target above keeps the escape as it
    // was sent.
    EXPECT_EQ(seen[0].Query(QStringLiteral("y")), QStringLiteral(" z"));
    EXPECT_EQ(seen[0].Version, "HTTP/1.1");
    EXPECT_EQ(seen[0].Body, request.Content);
    EXPECT_EQ(seen[0].Header("x-custom"), "one two");
    EXPECT_EQ(seen[0].Header("Content-Length"), "17");
    EXPECT_TRUE(seen[0].Head.startsWith("POST /a/b?x=1&y=%20z HTTP/1.1\r\n"));
    EXPECT_TRUE(seen[0].Head.endsWith("\r\n\r\n"));
    EXPECT_TRUE(seen[0].Head.contains("\r\nX-Custom: one two\r\n"));
    EXPECT_EQ(seen[0].Connection, 1);
}

TEST(HttpsPeer, ALeftOutReasonIsTheStandardOneAndAnEmptyOneStaysEmpty) {
    HttpsPeer peer([](const HttpsRequest& request) {
        HttpsResponse response = HttpsResponse::Text(503, "");
        // An optional that holds an empty array, which differs from an absent one: absent selects
        // the standard phrase, empty sends no phrase at all.
        if (request.Path() == "/empty")
            response.Reason = QByteArray();
        return response;
    });
    peer.TrustInThisProcess();
    EXPECT_EQ(Send(Get(peer.Url(QStringLiteral("/standard")))).ReasonPhrase, "Service Unavailable");
    const HttpResponse empty = Send(Get(peer.Url(QStringLiteral("/empty"))));
    EXPECT_EQ(empty.StatusCode, 503);
    EXPECT_EQ(empty.ReasonPhrase, "");
}

// One framing to run the test with; the name serves both as the suffix of the test's name and as
// the printed parameter.
struct PiecesCase {
    const char* name;
    HttpsFraming framing;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const PiecesCase& c, std::ostream* os) { *os << c.name; }

class HttpsPeerPieces : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(HttpsPeerPieces, ABodyInTimedPiecesArrivesWhole) {
    HttpsPeer peer([](const HttpsRequest&) {
        HttpsResponse response = HttpsResponse::Text(200, {}, "text/event-stream");
        // GetParam() is static, so the handler can call it without capturing the fixture, even
        // though it runs on the connection's thread.
        response.Framing = GetParam().framing;
        // The second event is split over two pieces, 60 ms apart, so its end arrives later than
        // its start. The pieces hold 20, 11 and 9 bytes, and the client must return all 40 joined
        // in order.
        response.Pieces = {{0ms, "event: one\ndata: 1\n\n"}, {60ms, "event: two\n"}, {60ms, "data: 2\n\n"}};
        return response;
    });
    peer.TrustInThisProcess();
    const HttpResponse response = Send(Get(peer.Url(QStringLiteral("/stream"))));
    EXPECT_EQ(response.StatusCode, 200);
    EXPECT_EQ(response.Content, "event: one\ndata: 1\n\nevent: two\ndata: 2\n\n");
}

INSTANTIATE_TEST_SUITE_P(Framings, HttpsPeerPieces,
                         ::testing::Values(PiecesCase{"ContentLength", HttpsFraming::ContentLength},
                                           PiecesCase{"Chunked", HttpsFraming::Chunked},
                                           PiecesCase{"UntilClose", HttpsFraming::UntilClose}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpsPeer, AConnectionDroppedMidBodyIsNoResponse) {
    HttpsPeer peer([](const HttpsRequest&) {
        HttpsResponse response = HttpsResponse::Text(200, QByteArray(100, 'x'));
        // The head promises 100 bytes but only 10 follow; the client must throw instead of
        // returning the short body as a success.
        response.DropAfter = 10;
        return response;
    });
    peer.TrustInThisProcess();
    EXPECT_THROW(Send(Get(peer.Url(QStringLiteral("/cut")))), HttpRequestException);
}

TEST(HttpsPeer, ANeverAnsweredRequestIsRecordedAndEndsAtTheClientsTimeOut) {
    HttpsPeer peer([](const HttpsRequest&) { return HttpsResponse::Hang(); });
    peer.TrustInThisProcess();
    EXPECT_THROW(Send(Get(peer.Url(QStringLiteral("/silent"))), 300ms), HttpTimeoutException);
    ASSERT_EQ(peer.Requests().size(), 1u);
    EXPECT_EQ(peer.Requests()[0].Target, "/silent");
}

TEST(HttpsPeer, ANeverAnsweredRequestEndsWhenTheCallerStops) {
    HttpsPeer peer([](const HttpsRequest&) { return HttpsResponse::Hang(); });
    peer.TrustInThisProcess();
    std::stop_source stop;
    // Waits for the request to be recorded before stopping, so the cancellation hits a call
    // already waiting for its answer, not one yet to be sent. If nothing arrives within the
    // default 30 s, no stop is requested and Send runs into its 60 s time-out, which fails the
    // expectation below.
    std::thread stopper([&] {
        if (peer.WaitForRequests(1))
            stop.request_stop();
    });
    EXPECT_THROW(Send(Get(peer.Url(QStringLiteral("/silent"))), 60s, stop.get_token()), OperationCanceledException);
    // Reached even when the expectation above fails, as EXPECT_THROW doesn't leave the test;
    // destroying a thread that is still joinable would terminate the process.
    stopper.join();
}

TEST(HttpsPeer, ARedirectIsScriptedAndFollowedOnlyWithinTheOrigin) {
    // Declared before the peer whose handler refers to it, so it is destroyed after that peer has
    // stopped its threads.
    HttpsPeer other([](const HttpsRequest&) { return HttpsResponse::Text(200, "elsewhere"); });
    other.TrustInThisProcess();
    HttpsPeer peer([&other](const HttpsRequest& request) {
        if (request.Path() == "/here")
            return HttpsResponse::Redirect(302, "/there");
        // The other peer listens on a port of its own, which makes it a different origin despite
        // the same host; the client is expected to hand back the 307 itself.
        if (request.Path() == "/away")
            return HttpsResponse::Redirect(307, other.Url(QStringLiteral("/x")).toEncoded());
        return HttpsResponse::Text(200, "arrived");
    });
    peer.TrustInThisProcess();

    EXPECT_EQ(Send(Get(peer.Url(QStringLiteral("/here")))).Content, "arrived");
    const HttpResponse away = Send(Get(peer.Url(QStringLiteral("/away"))));
    EXPECT_EQ(away.StatusCode, 307);
    EXPECT_EQ(away.Header("Location"), other.Url(QStringLiteral("/x")).toEncoded());

    // Qt's client now and then sends a redirected request twice on a busy
    // machine, so the log is checked for order, not for a count.
    QList<QByteArray> targets;
    // Collapses neighbouring repeats: /here, /there, /there, /away becomes /here, /there, /away. A
    // repeat that isn't adjacent would still fail the comparison.
    for (const HttpsRequest& seen : peer.Requests()) {
        if (targets.isEmpty() || targets.last() != seen.Target)
            targets.append(seen.Target);
    }
    EXPECT_EQ(targets, (QList<QByteArray>{"/here", "/there", "/away"}));
    EXPECT_TRUE(other.Requests().empty());
}

TEST(HttpsPeer, AClientThatDoesNotTrustTheTestCaIsRefused) {
    // Needs a CA of its own: the other tests add the shared one to the default configuration of
    // this same process, so a peer signed by it could be accepted here, depending on which tests
    // ran earlier.
    HttpsPeer untrusted([](const HttpsRequest&) { return HttpsResponse::Text(200, "should not be read"); },
                        HttpsPeerCa::Separate);
    EXPECT_THROW(Send(Get(untrusted.Url(QStringLiteral("/")))), HttpRequestException);
    // The client gives up during the TLS handshake, before it sends any HTTP, so there is nothing
    // to record.
    EXPECT_TRUE(untrusted.Requests().empty());
}

TEST(HttpsPeer, ConnectionsAreCountedAndEachRequestNamesItsOwn) {
    HttpsPeer peer([](const HttpsRequest&) {
        HttpsResponse response = HttpsResponse::Text(200, "bye");
        // Forces the second request onto a new connection; a connection kept open could otherwise
        // carry both, and the numbers 1 and 2 below would not hold.
        response.Close = true;
        return response;
    });
    peer.TrustInThisProcess();
    Send(Get(peer.Url(QStringLiteral("/1"))));
    Send(Get(peer.Url(QStringLiteral("/2"))));
    const std::vector<HttpsRequest> seen = peer.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(peer.Connections(), 2);
    EXPECT_EQ(seen[0].Connection, 1);
    EXPECT_EQ(seen[1].Connection, 2);
}

}  // namespace
}  // namespace Vantrel::Testing

int main(int argc, char** argv) {
    // Qt's networking needs an application object, so it is created before any test runs and
    // outlives them all.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
