/*
 * Sends real requests through DiagnosticHttp to a local peer and compares three views of each
 * exchange: what the caller gets, what the peer saw and what was logged. An answer of any status
 * gives one ordinary line, a broken exchange gives one failure line and passes the exception on,
 * and a stop gives no line. Queries may carry keys or signatures, so they must reach the server
 * but stay out of the log. The last test starts a child process, registered by name just above it,
 * because the client has to be tried without an application object.
 */
#include "Core/Diagnostics/DiagnosticHttp.h"
#include "Core/Diagnostics/DiagnosticLog.h"

#include "tests/support/fixtures/RefusingPort.h"

#include "HttpPeer.h"
#include "LogTestSupport.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace Vantrel::Core::Diagnostics {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

using Tests::S;

Http::HttpRequest Request(const QByteArray& method, const QByteArray& url, const QByteArray& body = {}) {
    Http::HttpRequest request;
    request.Method = method;
    // fromEncoded takes the bytes as already percent-encoded, so an address packed into a query
    // value, as in the redirect test, stays one value.
    request.Request.setUrl(QUrl::fromEncoded(url));
    request.Request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.Content = body;
    return request;
}

class DiagnosticHttpTest : public Tests::LogTurnedOn {
protected:
    Tests::HttpPeer peer_;
};

TEST_F(DiagnosticHttpTest, ReturnsTheWholeResponseAndLogsOneLineWithoutTheQuery) {
    const Http::HttpClient client;
    const auto response = DiagnosticHttp::Send(
        client, Request("POST", peer_.Url("/graph/resources?api-version=2022&sig=abc"), R"({"query":"x"})"), {});
    EXPECT_EQ(response.StatusCode, 200);
    EXPECT_EQ(response.Content, QByteArray("hello"));
    EXPECT_EQ(response.Header("content-type"), QByteArray("text/plain"));
    EXPECT_EQ(peer_.Last().method, QByteArray("POST"));
    // The server gets the query whole; only the logged line leaves it out.
    EXPECT_EQ(peer_.Last().target, QByteArray("/graph/resources?api-version=2022&sig=abc"));
    EXPECT_EQ(peer_.Last().body, QByteArray(R"({"query":"x"})"));
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 1);
    // The path must be followed directly by the status and the host directly by the path, so a
    // logged query or port would break the match.
    EXPECT_THAT(S(lines[0]), MatchesRegex(".*Z \\[Azure\\] POST 127\\.0\\.0\\.1/graph/resources 200 in [0-9]+ ms"));
}

TEST_F(DiagnosticHttpTest, AnErrorStatusIsReturnedAndLoggedAsAnOrdinaryLine) {
    const Http::HttpClient client;
    const auto response = DiagnosticHttp::Send(client, Request("GET", peer_.Url("/status/404")), {});
    // An HTTP error status is still an answer: Send returns it with its body instead of throwing,
    // and the caller decides what it means.
    EXPECT_EQ(response.StatusCode, 404);
    EXPECT_FALSE(response.IsSuccessStatusCode());
    EXPECT_EQ(response.Content, QByteArray("status 404"));
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_THAT(S(lines[0]), MatchesRegex(".*\\[Azure\\] GET 127\\.0\\.0\\.1/status/404 404 in [0-9]+ ms"));
    EXPECT_THAT(S(lines[0]), Not(HasSubstr("failed")));
}

TEST_F(DiagnosticHttpTest, TheClientsOwnTimeOutIsLoggedAndPassedOn) {
    // A short limit of 300 ms lets the client give up by itself, with no stop requested, so the
    // exception can only come from its own timer.
    const Http::HttpClient client(std::chrono::milliseconds(300));
    EXPECT_THROW(DiagnosticHttp::Send(client, Request("GET", peer_.Url("/hang?key=1")), {}),
                 Http::HttpTimeoutException);
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 1);
    // A failure line carries the elapsed time and the exception in place of a status. The "?key=1"
    // of the request must be gone here too.
    EXPECT_THAT(S(lines[0]), MatchesRegex(".*\\[Azure\\] GET 127\\.0\\.0\\.1/hang after [0-9]+ ms failed: "
                                          ".*HttpTimeoutException: .*"));
}

TEST_F(DiagnosticHttpTest, CancellingThroughTheStopTokenEndsTheWaitWithoutALine) {
    const Http::HttpClient client;  // 100 s: only the stop can end this wait
    std::stop_source stop;
    // Waits until the peer has counted the request, so the stop meets a call already in flight.
    // Stopping earlier would repeat the case of the next test.
    std::thread canceller([&] {
        while (peer_.Count() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop.request_stop();
    });
    EXPECT_THROW(DiagnosticHttp::Send(client, Request("GET", peer_.Url("/hang")), stop.get_token()),
                 OperationCanceledException);
    // The thread uses stop and peer_ by reference and must end before they go. The check above is
    // an EXPECT, so this join is reached even when it fails.
    canceller.join();
    EXPECT_TRUE(Lines().isEmpty());
}

TEST_F(DiagnosticHttpTest, AStopAskedForBeforeSendingSendsNothing) {
    const Http::HttpClient client;
    std::stop_source stop;
    stop.request_stop();
    // The token is already stopped when Send begins. The peer's count of 0 below shows that the
    // check comes before any traffic, not merely before the answer is read.
    EXPECT_THROW(DiagnosticHttp::Send(client, Request("GET", peer_.Url("/")), stop.get_token()),
                 OperationCanceledException);
    EXPECT_EQ(peer_.Count(), 0);
    EXPECT_TRUE(Lines().isEmpty());
}

TEST_F(DiagnosticHttpTest, ARefusedConnectionIsLoggedAndPassedOn) {
    const Testing::RefusingPort refusing;
    // Port 0 is no address to connect to, so the test needs a real number before it builds the
    // URL.
    ASSERT_NE(refusing.Port(), 0);
    const quint16 closedPort = refusing.Port();
    const Http::HttpClient client;
    EXPECT_THROW(DiagnosticHttp::Send(
                     client, Request("GET", "http://127.0.0.1:" + QByteArray::number(closedPort) + "/x?code=1"), {}),
                 Http::HttpRequestException);
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_THAT(S(lines[0]), MatchesRegex(".*\\[Azure\\] GET 127\\.0\\.0\\.1/x after [0-9]+ ms failed: "
                                          ".*HttpRequestException: .*"));
}

TEST_F(DiagnosticHttpTest, ABodyCutShortIsAFailureNotAShortAnswer) {
    const Http::HttpClient client;
    // Returning the part that arrived would let a caller take an incomplete body for the whole
    // answer, so a cut must surface as an exception.
    EXPECT_THROW(DiagnosticHttp::Send(client, Request("GET", peer_.Url("/truncated")), {}), Http::HttpRequestException);
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_THAT(S(lines[0]), MatchesRegex(".*\\[Azure\\] GET 127\\.0\\.0\\.1/truncated after [0-9]+ ms failed: "
                                          ".*HttpRequestException: .*"));
}

TEST_F(DiagnosticHttpTest, TheAuthorizationHeaderFollowsNoRedirectToAnotherServer) {
    Tests::HttpPeer other;
    const Http::HttpClient client;
    // The target is percent-encoded, which keeps its own "://" and "/" inside the value of "to".
    Http::HttpRequest request = Request("GET", peer_.Url("/redirect?to=" + other.Url("/landed").toPercentEncoding()));
    request.Request.setRawHeader("Authorization", "Bearer secret-token");
    const auto response = DiagnosticHttp::Send(client, request, {});
    // The other peer must not be contacted at all; if it was, the message shows which
    // authorization value it received.
    EXPECT_EQ(other.Count(), 0) << "authorization sent on: " << other.Last().authorization.toStdString();
    // The redirect that is not followed comes back as an ordinary response, so the caller sees the
    // 302 itself.
    EXPECT_EQ(response.StatusCode, 302);

    // Within the same server the redirect is followed.
    const auto followed = DiagnosticHttp::Send(
        client, Request("GET", peer_.Url("/redirect?to=" + peer_.Url("/landed").toPercentEncoding())), {});
    // A 200 with "/landed" as the last target shows that the client made the second request by
    // itself.
    EXPECT_EQ(followed.StatusCode, 200);
    EXPECT_EQ(peer_.Last().target, QByteArray("/landed"));
}

TEST_F(DiagnosticHttpTest, ABodyLongerThanTheRequestAcceptsIsStopped) {
    const Http::HttpClient client;
    Http::HttpRequest request = Request("GET", peer_.Url("/"));
    request.MaxContentBytes = 4;  // the peer answers "hello"
    EXPECT_THROW(DiagnosticHttp::Send(client, request, {}), Http::HttpResponseTooLargeException);
    // The limit is inclusive: the five bytes of "hello" pass with 5 and throw with 4.
    request.MaxContentBytes = 5;
    EXPECT_EQ(DiagnosticHttp::Send(client, request, {}).Content, QByteArray("hello"));
}

TEST(DiagnosticHttpWhere, KeepsHostAndPathOnly) {
    // User info, port, query and fragment are dropped and the host is lower-cased. An empty path
    // becomes "/", an IPv6 host keeps its brackets, and "%20" stays encoded. Without a host only
    // the path is left.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"https://management.azure.com:443/providers/x?api-version=1&sig=s#frag", "management.azure.com/providers/x"},
        {"https://host.example", "host.example/"},
        {"https://host.example?sig=abc", "host.example/"},
        {"http://[::1]:8080/v1/messages?key=k", "[::1]/v1/messages"},
        {"https://user:pw@Host.Example/a%20b/c", "host.example/a%20b/c"},
        {"relative/path?token=abc", "relative/path"},
        {"relative/path", "relative/path"},
    };
    for (const auto& [uri, where] : cases)
        EXPECT_EQ(DiagnosticHttp::Where(QUrl(QString::fromUtf8(uri))), QString::fromUtf8(where)) << uri;
}

// Without an application object the client's event loop would never see an
// answer: the call must fail at once instead of spinning.
const Tests::RegisterChild noApplication("no-app-http", [] {
    Http::HttpClient client(std::chrono::milliseconds(60'000));
    try {
        client.Send(Request("GET", "https://127.0.0.1:9/"), {});
    } catch (const VantrelException& failure) {
        // Exit code 0 follows any VantrelException, so the message is printed for the parent,
        // which uses it to tell the expected refusal from another failure such as a time-out.
        std::printf("%s\n", failure.what());
        return 0;
    }
    // Reached only when Send returned normally, which must not happen here.
    return 1;
});

TEST(HttpClientChild, RefusesToRunBeforeTheApplicationStarts) {
    const auto result = Tests::RunChild(QStringLiteral("no-app-http"), {});
    EXPECT_EQ(result.ExitCode, 0) << S(result.Errors);
    EXPECT_THAT(S(result.Output), HasSubstr("before the application has started"));
}

}  // namespace
}  // namespace Vantrel::Core::Diagnostics
