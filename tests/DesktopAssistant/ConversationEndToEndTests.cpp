// The conversation with the real assistant service and both real providers
// against a loopback HTTPS peer that plays the provider: a question, an
// action that runs, an action that waits for Run, the results on the wire,
// and the key only ever in its header.

#include "AssistantTestSupport.h"

#include "Desktop/Assistant/ViewModels/AssistantViewModel.h"
#include "tests/support/https-peer/HttpsPeer.h"
#include "tests/support/https-peer/ProviderStreams.h"

#include <QDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace Vantrel::Desktop::Tests {
namespace {

using namespace Assistant;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Testing::HttpsPeer;
using Testing::HttpsRequest;
using Testing::HttpsResponse;
using Testing::AnthropicAnswer;
using Testing::Events;
using Testing::OpenAIAnswer;
using Testing::StreamedCall;
using ::testing::Not;
using ViewModels::AssistantMessageViewModel;
using ViewModels::AssistantViewModel;

const QString Key = QStringLiteral("sk-E2E-CANARY-KEY-0042");

struct ProviderCase {
    const char* name;
    AssistantProvider provider;
    QByteArray (*answer)(const QString&, const std::vector<StreamedCall>&);
    const char* keyHeader;
    const char* keyPrefix;
};

class ConversationEndToEnd : public ::testing::TestWithParam<ProviderCase> {
protected:
    void SetUp() override {
        peer_.TrustInThisProcess();
        fixture_.service.Provider = nullptr;  // the real provider of the settings
        fixture_.service.Settings.Save({GetParam().provider, peer_.Origin(), QStringLiteral("model-e2e")});
        fixture_.SaveKey(GetParam().provider, Key);
        actions_.actions.push_back({AssistantAction{Q("tick_suggested"), Q("Ticks what looks personal."),
                                                    Q(R"({"type":"object","properties":{}})"), false},
                                    [](const AssistantCall&) { return Q("Ticked dbo.Person. Plan: 3 tables."); }});
        actions_.Named(Q("scramble_database")).Answer = [](const AssistantCall&) {
            return Q("Scrambled 1,204 rows in 3 tables.");
        };
        vm_ = std::make_unique<AssistantViewModel>(
            fixture_.service,
            [] {
                AssistantContext context;
                context.Tool = Q("SQL Veilwork");
                context.Database = Q("Sales");
                context.Selection = Q("dbo.Person: 400 rows now, not ticked, looks personal");
                return context;
            },
            [](const QString&) {}, actions_.Make());
    }

    // The peer answers the n-th request with the n-th stream.
    void Answer(std::vector<QByteArray> streams) { peer_.SetHandler(Testing::StreamsInTurn(std::move(streams))); }

    bool Ended() const { return !vm_->IsBusy() && !vm_->AskCommand()->Running(); }

    HttpsPeer peer_;
    ServiceFixture fixture_;
    FakeActions actions_;
    std::unique_ptr<AssistantViewModel> vm_;
};

TEST_P(ConversationEndToEnd, AnActionRunsAnotherWaitsForRunAndTheResultsGoBack) {
    const auto answer = GetParam().answer;
    Answer({answer(Q("Ticking what looks personal."), {{"call_1", "tick_suggested", "{}"}}),
            answer(QString(), {{"call_2", "scramble_database", "{}"}}),
            answer(Q("Scrambled. dbo.Person, dbo.Customer and dbo.Orders hold fake values now."), {})});

    vm_->SetInput(Q("Scramble the personal tables."));
    vm_->SendCommand()->execute();
    ASSERT_TRUE(WaitUntil([&] { return vm_->Pending() != nullptr || Ended(); }));
    ASSERT_TRUE(vm_->Pending());
    EXPECT_EQ(vm_->Pending()->Question(), Q("Scramble Sales on sql01?"));
    ASSERT_EQ(actions_.calls.size(), 1u);  // the tick ran, the scramble waits
    EXPECT_EQ(peer_.Requests().size(), 2u);

    vm_->Pending()->Run();
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }));
    EXPECT_FALSE(vm_->HasError()) << S(vm_->Error());
    ASSERT_EQ(actions_.calls.size(), 2u);

    QStringList shown;
    vm_->Messages()->ForEach(
        [&shown](const AssistantMessageViewModel* m) { shown << m->Who() + u'|' + m->Text() + u'|' + m->Result(); });
    EXPECT_THAT(shown, ElementsAre(Q("You|Scramble the personal tables.|"),
                                   Q("Action: tick_suggested|Ticking what looks personal.|Ticked dbo.Person. Plan: "
                                     "3 tables."),
                                   Q("Action: scramble_database||Scrambled 1,204 rows in 3 tables."),
                                   Q("Assistant|Scrambled. dbo.Person, dbo.Customer and dbo.Orders hold fake values "
                                     "now.|")));

    const std::vector<HttpsRequest> seen = peer_.Requests();
    ASSERT_EQ(seen.size(), 3u);
    const std::string first = seen[0].Body.toStdString();
    EXPECT_THAT(first, HasSubstr("Task: Scramble the personal tables."));
    EXPECT_THAT(first, HasSubstr("tick_suggested"));
    EXPECT_THAT(first, HasSubstr("scramble_database"));
    EXPECT_THAT(first, HasSubstr("dbo.Person: 400 rows now, not ticked, looks personal"));
    EXPECT_THAT(seen[1].Body.toStdString(), HasSubstr("Ticked dbo.Person. Plan: 3 tables."));
    EXPECT_THAT(seen[2].Body.toStdString(), HasSubstr("Scrambled 1,204 rows in 3 tables."));
    for (const HttpsRequest& request : seen) {
        // The key travels in its header and nowhere else.
        EXPECT_THAT(request.Body.toStdString(), Not(HasSubstr("CANARY")));
        EXPECT_EQ(request.Header(GetParam().keyHeader), QByteArray(GetParam().keyPrefix) + Key.toLatin1());
        EXPECT_EQ(request.Head.count("CANARY"), 1);
    }
}

TEST_P(ConversationEndToEnd, SkipWithWordsReachesTheModelAndNothingRuns) {
    const auto answer = GetParam().answer;
    Answer({answer(QString(), {{"call_1", "scramble_database", "{}"}}), answer(Q("Understood, not yet."), {})});
    vm_->SetInput(Q("Scramble it."));
    vm_->SendCommand()->execute();
    ASSERT_TRUE(WaitUntil([&] { return vm_->Pending() != nullptr || Ended(); }));
    ASSERT_TRUE(vm_->Pending());
    vm_->SetInput(Q("not yet"));
    vm_->SendCommand()->execute();
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }));
    EXPECT_TRUE(actions_.calls.empty());
    const std::vector<HttpsRequest> seen = peer_.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_THAT(seen[1].Body.toStdString(), HasSubstr("The user did not run this and said: not yet"));
}

INSTANTIATE_TEST_SUITE_P(
    Providers, ConversationEndToEnd,
    ::testing::Values(ProviderCase{"Anthropic", AssistantProvider::Anthropic, AnthropicAnswer, "x-api-key", ""},
                      ProviderCase{"OpenAI", AssistantProvider::OpenAI, OpenAIAnswer, "authorization", "Bearer "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConversationRefusal, AnOpenAIRefusalShowsItsTextAndSaysTheModelWouldNotAnswer) {
    HttpsPeer peer([](const HttpsRequest&) {
        return HttpsResponse::Text(
            200,
            Events(
                {R"(data: {"model":"gpt-5-2026","choices":[{"index":0,"delta":{"role":"assistant","content":null,"refusal":null}}]})",
                 R"(data: {"choices":[{"index":0,"delta":{"refusal":"I can't help with that request."}}]})",
                 R"(data: {"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})", "data: [DONE]"}),
            "text/event-stream");
    });
    peer.TrustInThisProcess();
    ServiceFixture fixture;
    fixture.service.Provider = nullptr;
    fixture.service.Settings.Save({AssistantProvider::OpenAI, peer.Origin(), QStringLiteral("gpt-5")});
    fixture.SaveKey(AssistantProvider::OpenAI, Key);
    AssistantViewModel vm(
        fixture.service, [] { return AssistantContext{}; }, [](const QString&) {}, std::nullopt);
    vm.SetInput(Q("Write me something awful."));
    vm.SendCommand()->execute();
    ASSERT_TRUE(WaitUntil([&] { return !vm.IsBusy() && !vm.AskCommand()->Running(); }));
    ASSERT_EQ(vm.Messages()->Count(), 2);
    const AssistantMessageViewModel* answer = vm.Messages()->At(1);
    EXPECT_EQ(answer->Text(), Q("I can't help with that request."));
    EXPECT_EQ(answer->Note(), Q("gpt-5-2026 would not answer this."));
    EXPECT_FALSE(answer->IsThinking());
}

}  // namespace
}  // namespace Vantrel::Desktop::Tests
