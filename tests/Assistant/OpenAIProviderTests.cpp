#include "Assistant/Providers/OpenAIProvider.h"

#include "Assistant/Providers/ProviderAnswer.h"

#include "ProviderFixtures.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Vantrel::Assistant::Providers {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Tests::FailureOf;
using Tests::Q;
using Tests::S;
using Tests::Stream;
using Headers = QList<QPair<QByteArray, QByteArray>>;

AssistantSettings OpenAISettings(const char* model, std::optional<QString> endpoint = std::nullopt) {
    return {AssistantProvider::OpenAI, std::move(endpoint), Q(model)};
}

AssistantReply ReadOpenAI(const QByteArray& body, QStringList* pieces = nullptr) {
    return Tests::ReadAnswer<OpenAIProvider::Answer>(body, Q("OpenAI"), Q("gpt-requested"), Q("sk-proj-KEY"), pieces);
}

TEST(OpenAIRequest, WritesTheSystemMessageConversationToolsAndHeadersExactly) {
    const auto request = OpenAIProvider::AskRequest(OpenAISettings("gpt-5"), Q("sk-proj-KEY"), Q("Be brief."),
                                                    Tests::Conversation(), Tests::Actions());
    EXPECT_EQ(request.Method, QByteArray("POST"));
    EXPECT_EQ(request.Request.url().toString(), Q("https://api.openai.com/v1/chat/completions"));
    EXPECT_EQ(Tests::Headers(request), (Headers{{"Authorization", "Bearer sk-proj-KEY"},
                                                {"accept", "text/event-stream"},
                                                {"Content-Type", "application/json; charset=utf-8"}}));
    EXPECT_EQ(
        request.Content,
        QByteArray(R"({"model":"gpt-5","stream":true,"stream_options":{"include_usage":true},)"
                   R"("max_completion_tokens":16000,"messages":[{"role":"system","content":"Be brief."},)"
                   R"({"role":"user","content":"Which tables hold \"Grüße\"?\n"},)"
                   R"({"role":"assistant","content":"Two."},{"role":"user","content":"Tick them"},)"
                   R"({"role":"assistant","content":"I will tick both.","tool_calls":[)"
                   R"({"id":"call_1","type":"function","function":{"name":"tick_table",)"
                   R"("arguments":"{\"table\": \"dbo.A\", \"tick\": true}"}},)"
                   R"({"id":"call_2","type":"function","function":{"name":"tick_table","arguments":"{}"}}]},)"
                   R"({"role":"tool","tool_call_id":"call_1","content":"Ticked dbo.A."},)"
                   R"({"role":"tool","tool_call_id":"call_2","content":"Ticked dbo.B."},)"
                   R"({"role":"user","content":"CONTEXT\nTask: go\nEND CONTEXT"}],)"
                   R"("tools":[{"type":"function","function":{"name":"list_tables","description":"Lists tables.",)"
                   R"("parameters":{"type":"object","properties":{}}}},)"
                   R"({"type":"function","function":{"name":"tick_table","description":"Ticks a table.",)"
                   R"("parameters":{}}}]})"));
}

TEST(OpenAIRequest, ACallRoundWithoutWordsHasNullContentAndNoToolsWithoutActions) {
    using R = AssistantRole;
    const List<AssistantMessage> messages{Tests::Said(R::User, Q("Go")),
                                          Tests::Call(Q(""), Q("c1"), Q("list_tables"), Q("  ")),
                                          Tests::Result(Q("dbo.A"), Q("c1"))};
    const auto request =
        OpenAIProvider::AskRequest(OpenAISettings("o3", Q("https://gw.example/")), Q("k"), Q("S"), messages, {});
    EXPECT_EQ(request.Request.url().toString(), Q("https://gw.example/v1/chat/completions"));
    EXPECT_EQ(request.Content,
              QByteArray(R"({"model":"o3","stream":true,"stream_options":{"include_usage":true},)"
                         R"("max_completion_tokens":16000,"messages":[{"role":"system","content":"S"},)"
                         R"({"role":"user","content":"Go"},{"role":"assistant","content":null,"tool_calls":[)"
                         R"({"id":"c1","type":"function","function":{"name":"list_tables","arguments":"{}"}}]},)"
                         R"({"role":"tool","tool_call_id":"c1","content":"dbo.A"}]})"));
}

TEST(OpenAIRequest, ListsModelsWithTheKeyOnly) {
    const auto request = OpenAIProvider::ModelsRequest(OpenAISettings("list"), Q("k"));
    EXPECT_EQ(request.Method, QByteArray("GET"));
    EXPECT_EQ(request.Request.url().toString(), Q("https://api.openai.com/v1/models"));
    EXPECT_EQ(Tests::Headers(request), (Headers{{"Authorization", "Bearer k"}}));
}

TEST(OpenAIAnswer, BuildsTheReplyFromChunksAndStopsAtDone) {
    QStringList pieces;
    const AssistantReply reply = ReadOpenAI(
        Stream(
            {
                R"(data: {"id":"c1","object":"chat.completion.chunk","model":"gpt-5-2026","choices":[{"index":0,"delta":{"role":"assistant","content":""},"finish_reason":null}],"usage":null})",
                R"(data: {"model":"gpt-5-2026","choices":[{"index":0,"delta":{"content":"Let me "},"finish_reason":null}]})",
                R"(data: {"choices":[{"index":0,"delta":{"content":null}}]})",
                ": keep-alive",
                R"(data: {"choices":[{"index":0,"delta":{"content":"look."}},{"index":1,"delta":{"content":"other choice"}}]})",
                R"(data: {"choices":[{"index":0,"delta":{"tool_calls":[{"index":2,"id":"call_c","type":"function","function":{"name":"tick_table","arguments":""}}]}}]})",
                R"(data: {"choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"id":"call_a","type":"function","function":{"name":"list_tables","arguments":""}}]}}]})",
                R"(data: {"choices":[{"index":0,"delta":{"tool_calls":[{"index":2,"function":{"arguments":"{\"table\":"}}]}}]})",
                R"(data: {"choices":[{"index":0,"delta":{"tool_calls":[{"index":2,"id":null,"function":{"name":null,"arguments":"\"dbo.A\"}"}}]}}]})",
                R"(data: {"choices":[{"index":0,"delta":{},"finish_reason":"tool_calls"}]})",
                R"(data: {"choices":[{"index":0,"delta":{},"finish_reason":null}]})",
                R"(data: {"choices":[],"usage":{"prompt_tokens":321,"completion_tokens":45,"total_tokens":366}})",
                "data: [DONE]",
                "data: not even json, never read",
            },
            "\r\n"),
        &pieces);
    EXPECT_EQ(pieces, (QStringList{"Let me ", "look."}));
    EXPECT_EQ(reply.Text, Q("Let me look."));
    EXPECT_EQ(reply.Model, Q("gpt-5-2026"));
    EXPECT_EQ(reply.InputTokens, 321);
    EXPECT_EQ(reply.OutputTokens, 45);
    EXPECT_EQ(reply.StopReason, Q("tool_calls"));
    EXPECT_FALSE(reply.Refused);
    ASSERT_TRUE(reply.Calls.has_value());
    EXPECT_THAT(reply.Calls->Items(),
                ElementsAre(AssistantCall{Q("call_a"), Q("list_tables"), Q("{}")},
                            AssistantCall{Q("call_c"), Q("tick_table"), Q(R"({"table":"dbo.A"})")}));
}

TEST(OpenAIAnswer, APieceWithoutIndexJoinsTheCallAtTheCountSoFar) {
    const AssistantReply reply = ReadOpenAI(Stream({
        R"(data: {"choices":[{"delta":{"tool_calls":[{"index":0,"id":"a","function":{"name":"x","arguments":"{\"p\":"}}]}}]})",
        R"(data: {"choices":[{"delta":{"tool_calls":[{"index":2,"id":"c","function":{"name":"z"}}]}}]})",
        R"(data: {"choices":[{"delta":{"tool_calls":[{"id":"c2","function":{"name":"z2","arguments":"[1]"}}]}}]})",
        R"(data: {"choices":[{"delta":{"tool_calls":[{"index":0,"function":{"arguments":"1}"}}]}}]})",
    }));
    EXPECT_THAT(reply.Calls->Items(),
                ElementsAre(AssistantCall{Q("a"), Q("x"), Q(R"({"p":1})")}, AssistantCall{Q("c2"), Q("z2"), Q("[1]")}));
    EXPECT_EQ(reply.Model, Q("gpt-requested"));
    EXPECT_EQ(reply.StopReason, std::nullopt);
}

TEST(OpenAIAnswer, AnEmptyOrNullRefusalIsNone) {
    const AssistantReply reply = ReadOpenAI(Stream({
        R"(data: {"choices":[{"index":0,"delta":{"role":"assistant","content":"","refusal":null}}]})",
        R"(data: {"choices":[{"index":0,"delta":{"content":"Fine.","refusal":""}}]})",
        "data: [DONE]",
    }));
    EXPECT_EQ(reply.Text, Q("Fine."));
    EXPECT_FALSE(reply.Refused);
}

TEST(OpenAIAnswer, AContentFilterIsARefusalAndLengthIsACut) {
    const auto finishing = [](const char* reason) {
        return ReadOpenAI(Stream(
            {(std::string(R"(data: {"choices":[{"delta":{"content":"x"},"finish_reason":")") + reason + R"("}]})")
                 .c_str(),
             "data: [DONE]"}));
    };
    EXPECT_TRUE(finishing("content_filter").Refused);
    EXPECT_FALSE(finishing("length").Refused);
    EXPECT_TRUE(finishing("length").WasCut());
    EXPECT_FALSE(finishing("tool_calls").Refused);
}

TEST(OpenAIAnswer, ARefusalIsTheAnswerTextAndRefusesTheReply) {
    QStringList pieces;
    const AssistantReply reply =
        ReadOpenAI(Stream({
                 R"(data: {"choices":[{"index":0,"delta":{"role":"assistant","content":null,"refusal":""}}]})",
                 R"(data: {"choices":[{"index":0,"delta":{"refusal":"I can't help "}}]})",
                 R"(data: {"choices":[{"index":0,"delta":{"refusal":null}}]})",
                 R"(data: {"choices":[{"index":0,"delta":{"refusal":"with that."}}]})",
                 R"(data: {"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})",
                 "data: [DONE]",
             }),
             &pieces);
    EXPECT_EQ(pieces, (QStringList{"I can't help ", "with that."}));
    EXPECT_EQ(reply.Text, Q("I can't help with that."));
    EXPECT_TRUE(reply.Refused);
    EXPECT_FALSE(reply.NeedsActions());
}

TEST(OpenAIAnswer, AnErrorChunkEndsTheAskWithTheMaskedMessage) {
    QStringList pieces;
    EXPECT_EQ(FailureOf([&] {
                  ReadOpenAI(Stream({R"(data: {"choices":[{"delta":{"content":"Hal"}}]})",
                               R"(data: {"error":{"message":"Rate limit reached for sk-proj-KEY.","type":"x"}})"}),
                       &pieces);
              }),
              Q("OpenAI stopped the answer: Rate limit reached for ***."));
    EXPECT_EQ(pieces, QStringList{"Hal"});
}

TEST(OpenAIAnswer, RefusesChunksThatCannotBeRead) {
    const char* const chunks[] = {
        "data: not json",
        R"(data: {"usage":{"prompt_tokens":"1"}})",
        R"(data: {"usage":{"completion_tokens":null}})",
        R"(data: {"choices":[{"delta":{"tool_calls":[{"index":1.5}]}}]})",
        R"(data: {"choices":[{"delta":{"tool_calls":[7]}}]})",
        R"(data: {"choices":[{"delta":{"tool_calls":[{"index":4294967296}]}}]})",
    };
    for (const char* chunk : chunks)
        EXPECT_THROW(ReadOpenAI(Stream({chunk})), AssistantAnswerException) << chunk;
    // A stream cut inside a chunk cannot be read either.
    EXPECT_THAT(S(FailureOf<AssistantAnswerException>([] { ReadOpenAI(R"(data: {"choices":[{"delta":{"content":"Hel)"); })),
                HasSubstr("OpenAI sent an answer that cannot be read (not JSON at byte"));
}

TEST(OpenAIModels, KeepsChatModelsOnly) {
    for (const char* id : {"gpt-5", "GPT-4.1", "o3-mini", "o1", "gpt-4o-2024-08-06"})
        EXPECT_TRUE(OpenAIProvider::IsChatModel(Q(id))) << id;
    for (const char* id : {"omni-moderation-latest", "chatgpt-4o-latest", "text-embedding-3-large",
                           "gpt-4o-realtime-preview", "gpt-4o-mini-tts", "gpt-image-1", "gpt-4o-search-preview",
                           "gpt-3.5-turbo-instruct", "gpt-5-codex", "o", "davinci-002", "whisper-1"})
        EXPECT_FALSE(OpenAIProvider::IsChatModel(Q(id))) << id;
}

TEST(OpenAIModels, ReadsTheListAndOrdersItNewestFirst) {
    const QByteArray body = R"({"object":"list","data":[
        {"id":"gpt-5","created":1754000000,"owned_by":"openai"},
        {"id":"o3-mini","created":1737000000},
        {"id":"text-embedding-3-large","created":1},
        {"id":"GPT-4.1","created":"soon"},
        {"id":"gpt-4o","created":1754000000},
        {"id":"omni-moderation-latest"},
        {"id":null},
        {"id":""}
      ]})";
    const auto at = [](qint64 seconds) {
        return Platform::DateTimeOffset(Platform::DateTime(1970, 1, 1).AddTicks(seconds * 10'000'000),
                                        Platform::TimeSpan::Zero);
    };
    EXPECT_THAT(ProviderAnswer::Sorted(OpenAIProvider::Models(body).Items()).Items(),
                ElementsAre(AssistantModel{Q("gpt-4o"), Q("gpt-4o"), at(1754000000)},
                            AssistantModel{Q("gpt-5"), Q("gpt-5"), at(1754000000)},
                            AssistantModel{Q("o3-mini"), Q("o3-mini"), at(1737000000)},
                            AssistantModel{Q("GPT-4.1"), Q("GPT-4.1"), std::nullopt}));
    EXPECT_THROW(OpenAIProvider::Models(R"({"data":[{"id":"gpt-5","created":1.5}]})"), AssistantAnswerException);
    EXPECT_THROW(OpenAIProvider::Models(R"({"data":[{"id":"gpt-5","created":900000000000000}]})"),
                 AssistantAnswerException);
    EXPECT_TRUE(OpenAIProvider::Models(R"({"data":{}})").empty());
}

}  // namespace
}  // namespace Vantrel::Assistant::Providers
