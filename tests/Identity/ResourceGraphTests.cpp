// The Resource Graph client against a loopback HTTPS endpoint: paging, the
// exact request bytes, failures and their texts, a repeated skip token, and
// the "Azure" and "Token" log lines without the token in them.

#include "Core/Diagnostics/DiagnosticCredential.h"
#include "Core/Resources/ResourceGraphService.h"
#include "Platform/Identity/IdentityExceptions.h"

#include "tests/Core/LogTestSupport.h"
#include "tests/Identity/IdentityTestSupport.h"
#include "tests/support/https-peer/HttpsPeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace Vantrel::Core::Resources {
namespace {

using Identity::AccessToken;
using Identity::TokenRequestContext;
using ::testing::HasSubstr;
using Testing::HttpsRequest;
using Testing::HttpsResponse;
using ::testing::MatchesRegex;
using ::testing::Not;
using Tests::S;

// The log test searches each line for the part after the dot, so a change to that tail must be
// made there too, or the test would pass even with the token in the log.
const QString Secret = QStringLiteral("eyJ0eXAiOiJKV1Qi.resource-graph-secret");

// Hands out one fixed token and remembers what it was asked for.
class FixedCredential : public Identity::TokenCredential {
public:
    // The context is recorded before the fixed token is returned, so a test can count the calls
    // and read the scope and tenant of each. The noon UTC expiry is also what the log test expects
    // as "good until 12:00:00 UTC".
    AccessToken GetToken(const TokenRequestContext& context, std::stop_token) override {
        asked.push_back(context);
        return {Secret, QDateTime(QDate(2031, 1, 1), QTime(12, 0, 0), Qt::UTC)};
    }
    // One entry for each GetToken call, in call order. An empty list proves that a query was
    // turned down before a token was asked for.
    std::vector<TokenRequestContext> asked;
};

// Builds one answer whose rows are numbered on from `from`: Page(1000, 1000, ...) holds n from
// 1000 to 1999. Giving successive pages adjoining ranges lets a test check the order of the joined
// rows by number alone.
QByteArray Page(int from, int count, const QByteArray& skipToken) {
    QJsonArray rows;
    for (int i = from; i < from + count; ++i)
        rows.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("/db/%1").arg(i)}, {QStringLiteral("n"), i}});
    // The total is 2500 whatever rows are passed, which agrees with the rows served only in the
    // three-page test.
    QJsonObject page{
        {QStringLiteral("totalRecords"), 2500}, {QStringLiteral("count"), count}, {QStringLiteral("data"), rows}};
    // The test is for null, not for empty, because the two ways a listing can end must both be
    // producible: QByteArray() writes a JSON null, while "" is a non-null empty array and writes
    // an empty string.
    if (!skipToken.isNull())
        page.insert(QStringLiteral("$skipToken"), QString::fromLatin1(skipToken));
    else
        page.insert(QStringLiteral("$skipToken"), QJsonValue::Null);
    return QJsonDocument(page).toJson(QJsonDocument::Compact);
}

class ResourceGraphTest : public Tests::LogTurnedOn {
protected:
    // This override replaces the base's set-up, so the base has to be called by hand. The peer is
    // trusted here, before any test body can send it a request over HTTPS.
    void SetUp() override {
        LogTurnedOn::SetUp();
        peer_.TrustInThisProcess();
    }
    // Each call makes a fresh service, but all of them share the credential and the peer, so what
    // those two recorded can still be read after the temporary service is gone.
    ResourceGraphService Service() { return ResourceGraphService(credential_, peer_.Origin()); }

    // Shared with the service, so the test can look at `asked` while the service holds the same
    // object.
    std::shared_ptr<FixedCredential> credential_ = std::make_shared<FixedCredential>();
    Testing::HttpsPeer peer_;
};

TEST_F(ResourceGraphTest, ThreePagesComeBackInOrderEachAskedForWithThePreviousSkipToken) {
    // The answer is chosen from the request body alone: no skip token gets rows 0 to 999, "page-2"
    // gets 1000 to 1999, and anything else gets the last 500 with a null token. A client that sent
    // a wrong token would therefore get wrong rows.
    peer_.SetHandler([](const HttpsRequest& request) {
        const QByteArray body = request.Body;
        if (!body.contains("$skipToken"))
            return HttpsResponse::Json(200, Page(0, 1000, "page-2"));
        if (body.contains("\"page-2\""))
            return HttpsResponse::Json(200, Page(1000, 1000, "page-3"));
        return HttpsResponse::Json(200, Page(2000, 500, QByteArray()));
    });
    const auto rows = Service().Query(QStringLiteral("resources | project id"),
                                      QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"), {});
    ASSERT_EQ(rows.size(), 2500u);
    // Row i must carry number i, which rules out lost, doubled and reordered rows at once. The
    // assertion stops at the first mismatch instead of reporting up to 2500.
    for (std::size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i]["n"].get<int>(), static_cast<int>(i));

    // Three pages but one token: it is fetched once for a query and reused, as the equal
    // Authorization headers below confirm.
    ASSERT_EQ(credential_->asked.size(), 1u);
    EXPECT_EQ(credential_->asked[0].Scopes, QStringList{peer_.Origin() + QStringLiteral("/.default")});
    EXPECT_EQ(credential_->asked[0].TenantId, QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"));

    const std::vector<HttpsRequest> seen = peer_.Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Method, "POST");
    EXPECT_EQ(seen[0].Target, "/providers/Microsoft.ResourceGraph/resources?api-version=2022-10-01");
    EXPECT_EQ(seen[0].Header("Authorization"), "Bearer " + Secret.toLatin1());
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/json; charset=utf-8");
    // The bodies are compared byte for byte, so key order counts: "$skipToken" sorts before
    // "$top". The first request leaves the skip token out altogether instead of sending null.
    EXPECT_EQ(seen[0].Body,
              R"({"query":"resources | project id","options":{"$top":1000,"resultFormat":"objectArray"}})");
    EXPECT_EQ(
        seen[1].Body,
        R"({"query":"resources | project id","options":{"$skipToken":"page-2","$top":1000,"resultFormat":"objectArray"}})");
    EXPECT_EQ(
        seen[2].Body,
        R"({"query":"resources | project id","options":{"$skipToken":"page-3","$top":1000,"resultFormat":"objectArray"}})");
    EXPECT_EQ(seen[2].Header("Authorization"), seen[0].Header("Authorization"));
}

TEST_F(ResourceGraphTest, AnEmptySkipTokenEndsTheQuery) {
    peer_.SetHandler([](const HttpsRequest&) { return HttpsResponse::Json(200, Page(0, 3, "")); });
    EXPECT_EQ(Service().Query(QStringLiteral("q"), std::nullopt, {}).size(), 3u);
    EXPECT_EQ(peer_.Requests().size(), 1u);
    // No tenant given reaches the credential as an empty string. QString treats null and empty as
    // equal, so either would match.
    EXPECT_EQ(credential_->asked[0].TenantId, QString());
}

// A page that hands back the skip token it was sent, and pages that lead
// back to an earlier one ("a" to "b" and "b" to "a"; the tenth page ends a
// query that went round).
TEST_F(ResourceGraphTest, APageThatLeadsBackToAnEarlierOneStopsTheQuery) {
    // Each case pairs the next token with the number of requests expected. "same" is handed out,
    // sent back and received again: 2. In the other, the first request gets "a", sending "a" gets
    // "b", and sending "b" gets "a" again: 3.
    const std::vector<std::pair<std::function<QByteArray(const QByteArray&)>, std::size_t>> cases{
        {[](const QByteArray&) { return QByteArray("same"); }, 2},
        {[](const QByteArray& body) { return QByteArray(body.contains("\"a\"") ? "b" : "a"); }, 3},
    };
    for (const auto& [next, requests] : cases) {
        // Both cases use one peer, so the first case's requests would otherwise be counted in the
        // second.
        peer_.ClearRequests();
        auto served = std::make_shared<std::atomic<int>>(0);
        peer_.SetHandler([served, next = next](const HttpsRequest& request) {
            return HttpsResponse::Json(200, Page(0, 2, ++*served >= 10 ? QByteArray() : next(request.Body)));
        });
        try {
            Service().Query(QStringLiteral("q"), std::nullopt, {});
            // Records the failure without leaving the test, so the request count and the remaining
            // case are still checked.
            ADD_FAILURE() << "the query went on";
        } catch (const VantrelException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Resource Graph sent the same page again, so the listing was "
                                                  "stopped. Try again later."));
        }
        EXPECT_EQ(peer_.Requests().size(), requests);
    }
}

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores. The expected status is taken from the response itself.
struct FailureCase {
    const char* name;
    HttpsResponse response;
    const char* message;
};

HttpsResponse WithReason(HttpsResponse response, std::optional<QByteArray> reason) {
    response.Reason = std::move(reason);
    return response;
}

class ResourceGraphFailures : public ResourceGraphTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ResourceGraphFailures, CarryTheStatusAndTheErrorText) {
    peer_.SetHandler([](const HttpsRequest&) { return GetParam().response; });
    try {
        Service().Query(QStringLiteral("q"), std::nullopt, {});
        FAIL() << "no failure";
    } catch (const Http::HttpRequestException& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(GetParam().message));
        EXPECT_EQ(e.StatusCode(), GetParam().response.Status);
    }
}

// The rows fix the order in which the text is chosen: code and message from the body, then the
// server's reason, then the standard phrase for the status, then "Unknown error". A missing
// message still leaves the code with its colon, but a message that is not text discards the code
// too, so 429 reads "Too Many Requests".
INSTANTIATE_TEST_SUITE_P(
    Table, ResourceGraphFailures,
    ::testing::Values(
        FailureCase{"CodeAndMessage",
                    HttpsResponse::Json(400, R"({"error":{"code":"BadRequest","message":"Query is invalid."}})"),
                    "Resource Graph query failed (400): BadRequest: Query is invalid."},
        FailureCase{"CodeOnly", HttpsResponse::Json(403, R"({"error":{"code":"AuthorizationFailed"}})"),
                    "Resource Graph query failed (403): AuthorizationFailed: "},
        FailureCase{"EmptyBodyNoReason", WithReason(HttpsResponse::Text(503, ""), QByteArray()),
                    "Resource Graph query failed (503): Service Unavailable"},
        FailureCase{"ServersReason", WithReason(HttpsResponse::Text(502, "<html/>"), QByteArray("Upstream Gone")),
                    "Resource Graph query failed (502): Upstream Gone"},
        FailureCase{"UnknownStatus", WithReason(HttpsResponse::Text(599, "x"), QByteArray()),
                    "Resource Graph query failed (599): Unknown error"},
        FailureCase{"ErrorNotAnObject", WithReason(HttpsResponse::Json(500, R"({"error":"boom"})"), QByteArray()),
                    "Resource Graph query failed (500): Internal Server Error"},
        FailureCase{"MessageNotText",
                    WithReason(HttpsResponse::Json(429, R"({"error":{"code":"Throttled","message":5}})"), QByteArray()),
                    "Resource Graph query failed (429): Too Many Requests"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResourceGraphTest, ALongErrorTextIsCut) {
    const QByteArray body = R"({"error":{"code":"Big","message":")" + QByteArray(1024 * 1024, 'm') + R"("}})";
    peer_.SetHandler([body](const HttpsRequest&) { return HttpsResponse::Json(400, body); });
    try {
        Service().Query(QStringLiteral("q"), std::nullopt, {});
        FAIL() << "no failure";
    } catch (const Http::HttpRequestException& e) {
        // The limit applies to the message part: the prefix and "Big: " come on top of it.
        EXPECT_EQ(e.Message(), QStringLiteral("Resource Graph query failed (400): Big: ") +
                                   QString(ResourceGraphService::MaxErrorTextLength, u'm'));
    }
}

TEST_F(ResourceGraphTest, AnAnswerLongerThanAPageCanBeIsNotRead) {
    peer_.SetHandler([](const HttpsRequest&) {
        HttpsResponse huge = HttpsResponse::Json(200, R"({"data":[{"n":0},)");
        // One byte over the limit is declared while the body is only a few bytes long, so the
        // refusal has to come from the header and not from counting what arrived.
        huge.Headers.append({"Content-Length", QByteArray::number(ResourceGraphJsonContext::MaxResponseBytes + 1)});
        huge.DropAfter = 10;
        return huge;
    });
    EXPECT_THROW(Service().Query(QStringLiteral("q"), std::nullopt, {}), Platform::Http::HttpResponseTooLargeException);
}

TEST_F(ResourceGraphTest, ANullBodyIsAnEmptyResponseAndAnUnreadableOneAFormatFailure) {
    peer_.SetHandler([](const HttpsRequest&) { return HttpsResponse::Json(200, "null"); });
    try {
        Service().Query(QStringLiteral("q"), std::nullopt, {});
        FAIL() << "no failure";
    } catch (const VantrelException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Resource Graph returned an empty response."));
    }
    // In turn: JSON cut short, data that is not an array, a skip token that is a number, and an
    // array where the object should be.
    for (const QByteArray& body : {QByteArray("{\"data\":[1,"), QByteArray("{\"data\":{}}"),
                                   QByteArray("{\"data\":[],\"$skipToken\":7}"), QByteArray("[]")}) {
        peer_.SetHandler([body](const HttpsRequest&) { return HttpsResponse::Json(200, body); });
        EXPECT_THROW(Service().Query(QStringLiteral("q"), std::nullopt, {}), ResourceGraphFormatException)
            << body.constData();
    }
}

TEST_F(ResourceGraphTest, RowsAlreadyReadAreDroppedWhenALaterPageFails) {
    peer_.SetHandler([](const HttpsRequest& request) {
        if (!request.Body.contains("$skipToken"))
            return HttpsResponse::Json(200, Page(0, 10, "next"));
        // The first page was complete and had ten rows, yet the caller gets the exception and no
        // partial listing.
        HttpsResponse cut = HttpsResponse::Json(200, Page(10, 10, QByteArray()));
        cut.DropAfter = 20;
        return cut;
    });
    EXPECT_THROW(Service().Query(QStringLiteral("q"), std::nullopt, {}), Http::HttpRequestException);
}

TEST_F(ResourceGraphTest, TheTokenGoesOnlyToAnHttpsEndpointAndTenantsAreChecked) {
    EXPECT_THROW(ResourceGraphService(credential_, QStringLiteral("http://management.azure.com")),
                 Platform::Identity::IdentityArgumentException);
    // The tenant is checked before the credential is used, which the two empty records below show.
    EXPECT_THROW(Service().Query(QStringLiteral("q"), QStringLiteral("evil.example/x"), {}),
                 Platform::Identity::IdentityArgumentException);
    EXPECT_TRUE(credential_->asked.empty());
    EXPECT_TRUE(peer_.Requests().empty());
}

TEST_F(ResourceGraphTest, EachPageAndTheTokenAreLoggedWithoutTheToken) {
    peer_.SetHandler([](const HttpsRequest& request) {
        if (!request.Body.contains("$skipToken"))
            return HttpsResponse::Json(200, Page(0, 1, "two"));
        return HttpsResponse::Json(200, Page(1, 1, QByteArray()));
    });
    auto logged = std::make_shared<Diagnostics::DiagnosticCredential>(credential_, QStringLiteral("az login"));
    // Built by hand because Service() would pass the bare credential, and the token line comes
    // from the wrapper.
    ResourceGraphService(logged, peer_.Origin()).Query(QStringLiteral("q"), std::nullopt, {});
    const QStringList lines = Lines();
    // One token line comes first, then one line for each of the two pages.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_THAT(S(lines[0]), MatchesRegex(".*Z \\[Token\\] Got a token for https://127\\.0\\.0\\.1:[0-9]+/\\.default "
                                          "in the home tenant with az login in [0-9]+ ms, good until 12:00:00 UTC"));
    for (int i = 1; i < 3; ++i)
        EXPECT_THAT(S(lines[i]),
                    MatchesRegex(".*Z \\[Azure\\] POST 127\\.0\\.0\\.1/providers/Microsoft\\.ResourceGraph/"
                                 "resources 200 in [0-9]+ ms"));
    for (const QString& line : lines) {
        EXPECT_THAT(S(line), Not(HasSubstr("resource-graph-secret")));
        EXPECT_THAT(S(line), Not(HasSubstr("api-version")));
    }
}

TEST_F(ResourceGraphTest, ATokenFailurePassesUnchanged) {
    struct Refusing : Identity::TokenCredential {
        AccessToken GetToken(const TokenRequestContext&, std::stop_token) override {
            throw Platform::Identity::AuthenticationRequiredException();
        }
    };
    // The exception must arrive with its own type, not wrapped in another, and nothing may have
    // been sent, since the token is needed before the first request.
    EXPECT_THROW(
        ResourceGraphService(std::make_shared<Refusing>(), peer_.Origin()).Query(QStringLiteral("q"), std::nullopt, {}),
        Platform::Identity::AuthenticationRequiredException);
    EXPECT_TRUE(peer_.Requests().empty());
}

}  // namespace
}  // namespace Vantrel::Core::Resources
