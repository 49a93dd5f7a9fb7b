#include "Assistant/Providers/ProviderHttp.h"

#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Vantrel::Assistant::Providers {
namespace {

using Tests::Q;

TEST(ProviderHttpErrorMessage, TakesTheErrorsMessageMasksTheKeyScrubsAndCuts) {
    struct Case {
        QString body;
        std::optional<QString> key;
        QString message;
    };
    const QString key = Q("sk-ant-api03-SECRET");
    const Case cases[] = {
        {Q(R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})"), key, Q("Overloaded")},
        {Q(R"({"error":{"message":"  Incorrect API key provided: sk-ant-api03-SECRET.  "}})"), key,
         Q("Incorrect API key provided: ***.")},
        {Q("  <html>Bad gateway sk-ant-api03-SECRET</html>\n"), key, Q("<html>Bad gateway ***</html>")},
        {Q(R"({"error":"just text"})"), key, Q(R"({"error":"just text"})")},
        {Q(R"({"error":{"message":5}})"), key, Q(R"({"error":{"message":5}})")},
        {Q(R"({"error":{"message":"Authorization: Bearer abcdef123"}})"), std::nullopt, Q("Authorization: ***")},
        {Q(R"({"error":{"message":"x sk-ant-api03-SECRET"}})"), Q(""), Q("x sk-ant-api03-SECRET")},
        {Q(""), key, Q("")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProviderHttp::ErrorMessage(c.body, c.key), c.message) << Tests::S(c.body);

    EXPECT_EQ(ProviderHttp::ErrorMessage(QString(401, u'e'), key), QString(400, u'e') + Q("..."));
    EXPECT_EQ(ProviderHttp::ErrorMessage(QString(400, u'e'), key), QString(400, u'e'));
    // The key is masked before the cut, so no piece of it shows.
    const QString atCut = QString(390, u'e') + key;
    EXPECT_EQ(ProviderHttp::ErrorMessage(atCut, key), QString(390, u'e') + Q("***"));
}

TEST(ProviderHttpTurns, GroupsActionsAndResultsAndKeepsEveryQuestionAndAnswerAlone) {
    using R = AssistantRole;
    const auto turnsOf = [](std::vector<R> roles) {
        std::vector<AssistantMessage> messages;
        for (R role : roles)
            messages.push_back(AssistantMessage{role, Q("t"), std::nullopt, std::nullopt, std::nullopt});
        std::vector<std::vector<R>> shapes;
        for (const auto& turn : ProviderHttp::Turns(List<AssistantMessage>(messages))) {
            std::vector<R> shape;
            for (const auto& message : turn)
                shape.push_back(message.Role);
            shapes.push_back(shape);
        }
        return shapes;
    };
    EXPECT_EQ(turnsOf({R::User, R::Assistant, R::Action, R::Action, R::Result, R::Result, R::Assistant}),
              (std::vector<std::vector<R>>{
                  {R::User}, {R::Assistant}, {R::Action, R::Action}, {R::Result, R::Result}, {R::Assistant}}));
    EXPECT_EQ(turnsOf({R::User, R::User}), (std::vector<std::vector<R>>{{R::User}, {R::User}}));
    EXPECT_EQ(turnsOf({R::Action, R::Result, R::Action}),
              (std::vector<std::vector<R>>{{R::Action}, {R::Result}, {R::Action}}));
    EXPECT_TRUE(turnsOf({}).empty());
}

TEST(ProviderHttpWriteJson, EmbedsValidJsonAndAnEmptyObjectForAnythingElse) {
    const auto written = [](const std::optional<QString>& text) {
        BoundedJson::Json object = BoundedJson::Json::object();
        ProviderHttp::WriteJson(object["v"], text);
        return ProviderHttp::Json(object);
    };
    EXPECT_EQ(written(std::nullopt), QByteArray(R"({"v":{}})"));
    EXPECT_EQ(written(Q("  ")), QByteArray(R"({"v":{}})"));
    EXPECT_EQ(written(Q("{not json")), QByteArray(R"({"v":{}})"));
    EXPECT_EQ(written(Q("{\"a\":1} trailing")), QByteArray(R"({"v":{}})"));
    EXPECT_EQ(written(Q(R"( [1, "two", {"z":null,"a":true}] )")), QByteArray(R"({"v":[1,"two",{"z":null,"a":true}]})"));
    EXPECT_EQ(written(Q(R"({"table":"dbo.Person","tick":true})")),
              QByteArray(R"({"v":{"table":"dbo.Person","tick":true}})"));
    // Deeper than the assistant writes back: an empty object, not a crash.
    EXPECT_EQ(written(QString(10'000, u'[') + QString(10'000, u']')), QByteArray(R"({"v":{}})"));
}

TEST(ProviderHttpMask, ReplacesEveryOccurrenceOfTheKeyOnly) {
    EXPECT_EQ(ProviderHttp::Mask(Q("k1 and k1, K1"), Q("k1")), Q("*** and ***, K1"));
    EXPECT_EQ(ProviderHttp::Mask(Q("text"), Q("")), Q("text"));
    EXPECT_EQ(ProviderHttp::Mask(Q("text"), std::nullopt), Q("text"));
}

TEST(ProviderHttpNewRequest, FollowsNoRedirectAndBoundsTheAnswer) {
    const auto request = ProviderHttp::NewRequest("POST", QUrl(Q("https://h.example/v1")), QByteArray("{}"));
    EXPECT_EQ(request.Request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
              int(QNetworkRequest::ManualRedirectPolicy));
    EXPECT_EQ(request.MaxContentBytes, 16 * 1024 * 1024);
    EXPECT_EQ(request.Content, QByteArray("{}"));
    EXPECT_TRUE(request.Request.rawHeaderList().isEmpty());
}

}  // namespace
}  // namespace Vantrel::Assistant::Providers
