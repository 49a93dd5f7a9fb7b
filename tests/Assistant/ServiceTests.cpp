#include "Assistant/AssistantService.h"

#include "Assistant/Providers/AnthropicProvider.h"
#include "Assistant/Providers/OpenAIProvider.h"
#include "Core/Async/Async.h"
#include "Core/Http/HttpClient.h"

#include "ProviderFixtures.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <future>

namespace Vantrel::Assistant {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Tests::FailureOf;
using Tests::Q;
using Tests::S;
using R = AssistantRole;

// A provider that records what it was given and answers as scripted.
class ScriptedProvider : public IAssistantProvider {
public:
    AssistantReply Ask(const AssistantSettings& settings, const QString& key, const QString& system,
                       const List<AssistantMessage>& messages, const List<AssistantAction>& actions,
                       const AssistantTextCallback& onText, std::stop_token stop) override {
        asked = {settings, key, system, messages, actions};
        if (failure)
            failure(stop);
        for (const QString& piece : pieces) {
            if (onText)
                onText(piece);
        }
        return reply;
    }
    List<AssistantModel> ListModels(const AssistantSettings& settings, const QString& key,
                                    std::stop_token stop) override {
        asked = {settings, key, {}, {}, {}};
        if (failure)
            failure(stop);
        return models;
    }

    struct Asked {
        AssistantSettings settings;
        QString key;
        QString system;
        List<AssistantMessage> messages;
        List<AssistantAction> actions;
    };
    std::optional<Asked> asked;
    std::function<void(std::stop_token)> failure;
    QStringList pieces;
    AssistantReply reply{Q("OK"), Q("m-1"), 1, 2, Q("end_turn"), false, std::nullopt};
    List<AssistantModel> models{{Q("a"), Q("A"), std::nullopt}};
};

class AssistantServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        service_.Provider = provider_;
        service_.Settings.Path = QDir(folder_.path()).filePath(QStringLiteral("assistant.json"));
        service_.Secrets.Store = store_;
    }
    void SetUp(AssistantProvider provider, std::optional<QString> endpoint = std::nullopt) {
        service_.Settings.Save({provider, std::move(endpoint), Q("model-x")});
    }
    void SaveKey(AssistantProvider provider, const char* key) { store_->Set(AssistantSecrets::Key(provider), Q(key)); }

    QTemporaryDir folder_;
    std::shared_ptr<ScriptedProvider> provider_ = std::make_shared<ScriptedProvider>();
    std::shared_ptr<Tests::MemorySecretStore> store_ = std::make_shared<Tests::MemorySecretStore>();
    AssistantService service_;
};

AssistantRequest Question(const char* task, std::vector<AssistantMessage> history = {}) {
    AssistantRequest request;
    request.Context.Tool = Q("SQL Veilwork");
    request.History = List<AssistantMessage>(std::move(history));
    request.Task = Q(task);
    return request;
}

TEST_F(AssistantServiceTest, AsksTheProviderWithTheSavedSettingsKeyPromptAndMessages) {
    SetUp(AssistantProvider::OpenAI, Q("https://gw.example/"));
    SaveKey(AssistantProvider::OpenAI, "sk-proj-1");
    AssistantRequest request = Question("What is ticked?");
    const AssistantReply reply = service_.Ask(request, {}, {});
    EXPECT_EQ(reply, provider_->reply);
    ASSERT_TRUE(provider_->asked);
    EXPECT_EQ(provider_->asked->settings,
              (AssistantSettings{AssistantProvider::OpenAI, Q("https://gw.example"), Q("model-x")}));
    EXPECT_EQ(provider_->asked->key, Q("sk-proj-1"));
    EXPECT_EQ(provider_->asked->system, AssistantService::SystemPrompt());
    EXPECT_THAT(
        provider_->asked->messages.Items(),
        ElementsAre(Tests::Said(R::User, Q("CONTEXT\nTool: SQL Veilwork\nTask: What is ticked?\nEND CONTEXT"))));
    EXPECT_TRUE(provider_->asked->actions.empty());  // none offered: an empty list

    request.Actions = Tests::Actions();
    service_.Ask(request, {}, {});
    EXPECT_EQ(provider_->asked->actions, request.Actions);
}

TEST_F(AssistantServiceTest, TheKeyAUserPastesIntoTheConversationNeverReachesTheModel) {
    SetUp(AssistantProvider::Anthropic);
    SaveKey(AssistantProvider::Anthropic, "sk-ant-api03-PASTED");
    AssistantRequest request = Question("Is sk-ant-api03-PASTED the right key?");
    request.Context.Selection = Q("sk-ant-api03-PASTED");
    request.History = List<AssistantMessage>{
        Tests::Said(R::User, Q("My key sk-ant-api03-PASTED is refused.")),
        Tests::Call(Q("Checking sk-ant-api03-PASTED."), Q("c1"), Q("show_table"),
                    Q(R"({"table":"sk-ant-api03-PASTED"})")),
        Tests::Result(Q("No table sk-ant-api03-PASTED."), Q("c1")),
        Tests::Said(R::Assistant, Q("Checked.")),
    };
    service_.Ask(request, {}, {});
    ASSERT_TRUE(provider_->asked);
    EXPECT_EQ(provider_->asked->key, Q("sk-ant-api03-PASTED"));
    const List<AssistantMessage>& sent = provider_->asked->messages;
    ASSERT_EQ(sent.size(), 5u);
    for (const AssistantMessage& message : sent) {
        EXPECT_THAT(S(message.Text), Not(HasSubstr("PASTED")));
        EXPECT_THAT(S(message.Arguments.value_or(QString())), Not(HasSubstr("PASTED")));
    }
    EXPECT_EQ(sent[0].Text, Q("My key *** is refused."));
    EXPECT_EQ(sent[1].Arguments, Q(R"({"table":"***"})"));
    EXPECT_THAT(S(sent[4].Text), HasSubstr("Selection: ***\n"));
    EXPECT_THAT(S(sent[4].Text), HasSubstr("Task: Is *** the right key?\n"));
}

TEST_F(AssistantServiceTest, SaysWhatIsMissingBeforeAnythingIsSent) {
    EXPECT_EQ(FailureOf([&] { service_.Test({}); }),
              Q("The assistant is not set up. Open its settings (the gear at the top of the assistant), pick a "
                "provider and a model, and save its key."));
    SetUp(AssistantProvider::Anthropic);
    EXPECT_EQ(FailureOf([&] { service_.Test({}); }),
              Q("The Anthropic key is not saved. Save it in the assistant's settings (the gear at the top of the "
                "assistant)."));
    SaveKey(AssistantProvider::Anthropic, "");
    EXPECT_EQ(FailureOf([&] { service_.Ask(Question("q"), {}, {}); }),
              Q("The Anthropic key is not saved. Save it in the assistant's settings (the gear at the top of the "
                "assistant)."));
    // Settings that no longer pass their check (a file edited by hand).
    QFile file(service_.Settings.Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"provider":"openai","endpoint":"http://plain.example","model":"m"})");
    file.close();
    SaveKey(AssistantProvider::OpenAI, "k");
    EXPECT_EQ(FailureOf([&] { service_.Test({}); }),
              Q("The endpoint must start with https://, so the key and your schema never travel in the clear."));
    EXPECT_FALSE(provider_->asked);
}

TEST_F(AssistantServiceTest, TheTestQuestionIsOneWordOnTheSavedSettings) {
    SetUp(AssistantProvider::Anthropic);
    SaveKey(AssistantProvider::Anthropic, "sk-ant-1");
    service_.Test({});
    EXPECT_THAT(provider_->asked->messages.Items(),
                ElementsAre(Tests::Said(R::User, Q("CONTEXT\nTool: Vantrel\nTask: Reply with the single word OK.\n"
                                                   "END CONTEXT"))));
    EXPECT_TRUE(provider_->asked->actions.empty());
}

TEST_F(AssistantServiceTest, TurnsTransportFailuresIntoSentencesThatNameTheProvider) {
    SetUp(AssistantProvider::OpenAI);
    SaveKey(AssistantProvider::OpenAI, "sk-proj-SECRET");
    provider_->failure = [](std::stop_token) {
        throw Core::Http::HttpRequestException(
            Q("The request to api.openai.com failed: Connection refused (key sk-proj-SECRET, password=hunter2 here). "
              "Check the network connection and try again."));
    };
    const QString refused = FailureOf([&] { service_.Ask(Question("q"), {}, {}); });
    EXPECT_EQ(refused,
              Q("Could not reach OpenAI at https://api.openai.com: The request to api.openai.com failed: "
                "Connection refused (key ***, password=*** here). Check the network connection and try again."));

    provider_->failure = [](std::stop_token) {
        throw Core::Http::HttpTimeoutException(Q("The server did not answer within 600 seconds."));
    };
    EXPECT_EQ(FailureOf([&] { service_.Ask(Question("q"), {}, {}); }), Q("OpenAI took too long to answer."));

    provider_->failure = [](std::stop_token) { throw Core::Http::HttpResponseTooLargeException(Q("too long")); };
    EXPECT_EQ(FailureOf([&] { service_.Ask(Question("q"), {}, {}); }),
              Q("OpenAI sent an answer longer than 16 MB, more than the assistant reads. Ask again, more narrowly."));

    // The caller's own stop, and the providers' own sentences, pass unchanged.
    std::stop_source stop;
    stop.request_stop();
    provider_->failure = [](std::stop_token token) {
        if (token.stop_requested())
            throw Core::Http::HttpTimeoutException(Q("stopped"));
    };
    EXPECT_THROW(service_.Ask(Question("q"), {}, stop.get_token()), OperationCanceledException);
    try {
        service_.Ask(Question("q"), {}, stop.get_token());
    } catch (const AssistantException&) {
        ADD_FAILURE() << "a stop is no time-out";
    } catch (const OperationCanceledException&) {}
    provider_->failure = [](std::stop_token) { throw AssistantException(Q("OpenAI refused the key: x Check it.")); };
    EXPECT_EQ(FailureOf([&] { service_.Ask(Question("q"), {}, {}); }), Q("OpenAI refused the key: x Check it."));
}

TEST_F(AssistantServiceTest, ListsModelsWithTheGivenOrSavedKeyAfterCheckingTheEndpoint) {
    EXPECT_EQ(FailureOf([&] { service_.Models(AssistantProvider::OpenAI, Q("http://x.example"), std::nullopt, {}); }),
              Q("The endpoint must start with https://, so the key and your schema never travel in the clear."));
    EXPECT_EQ(FailureOf([&] { service_.Models(AssistantProvider::OpenAI, std::nullopt, Q("   "), {}); }),
              Q("The OpenAI key is not saved. Paste it into the Key box, or save it first."));
    SaveKey(AssistantProvider::OpenAI, "saved");
    EXPECT_EQ(service_.Models(AssistantProvider::OpenAI, std::nullopt, Q("   "), {}), provider_->models);
    EXPECT_EQ(provider_->asked->key, Q("saved"));
    EXPECT_EQ(provider_->asked->settings, (AssistantSettings{AssistantProvider::OpenAI, std::nullopt, Q("list")}));
    service_.Models(AssistantProvider::Anthropic, Q(" https://gw.example/a/ "), Q("  given  "), {});
    EXPECT_EQ(provider_->asked->key, Q("given"));
    EXPECT_EQ(provider_->asked->settings.EndpointOrDefault(), Q("https://gw.example/a"));
}

TEST(AssistantServiceProviders, MakesANewProviderOfTheRightKindEveryTime) {
    const auto first = AssistantService::ProviderFor(AssistantProvider::OpenAI);
    EXPECT_NE(dynamic_cast<Providers::OpenAIProvider*>(first.get()), nullptr);
    EXPECT_NE(first, AssistantService::ProviderFor(AssistantProvider::OpenAI));
    EXPECT_NE(dynamic_cast<Providers::AnthropicProvider*>(
                  AssistantService::ProviderFor(static_cast<AssistantProvider>(9)).get()),
              nullptr);
}

TEST(AssistantServicePrompt, IsTwentyFiveLinesInFiveSections) {
    const QStringList lines = AssistantService::SystemPrompt().split(u'\n');
    ASSERT_EQ(lines.size(), 25);
    EXPECT_EQ(lines[0], Q("You are the Vantrel AI Assistant, a helper inside a Vantrel developer tool."));
    EXPECT_EQ(lines[2], Q("Facts about your situation"));
    EXPECT_EQ(lines[7], Q("Rules"));
    EXPECT_EQ(lines[17], Q("Output format"));
    EXPECT_EQ(lines[23], Q("Tool behaviour"));
    for (int blank : {1, 6, 16, 22})
        EXPECT_EQ(lines[blank], Q("")) << blank;
    EXPECT_THAT(S(lines[24]), ::testing::StartsWith("- SQL Fernlot and SQL Veilwork: respect every foreign key"));
    for (const char* action : {"list_tables", "show_table", "tick_table", "tick_suggested", "preview_table",
                               "scramble_database", "select_table"})
        EXPECT_THAT(S(lines[24]), HasSubstr(action));
}

// ---- The messages sent

std::vector<AssistantMessage> Roles(std::initializer_list<R> roles) {
    std::vector<AssistantMessage> messages;
    int n = 0;
    for (R role : roles) {
        ++n;
        messages.push_back(
            {role, QStringLiteral("m%1").arg(n), QStringLiteral("c%1").arg(n), std::nullopt, std::nullopt});
    }
    return messages;
}

std::vector<QString> Texts(const List<AssistantMessage>& messages) {
    std::vector<QString> texts;
    for (const auto& message : messages)
        texts.push_back(message.Role == R::User && message.Text.startsWith(u"CONTEXT") ? Q("CONTEXT") : message.Text);
    return texts;
}

TEST(AssistantServiceMessages, KeepsAWindowThatStartsWithAQuestionAndEndsWithTheContext) {
    struct Case {
        std::vector<AssistantMessage> history;
        std::vector<QString> sent;
    };
    // 25 messages; the window is the last 20 (m6..m25), and m6 (an answer)
    // and m7 (a result) go because the window must start with a question.
    std::vector<AssistantMessage> long_;
    for (int n = 1; n <= 25; ++n) {
        const R role = n == 6 ? R::Assistant : n == 7 ? R::Result : n % 2 ? R::User : R::Assistant;
        long_.push_back({role, QStringLiteral("m%1").arg(n), std::nullopt, std::nullopt, std::nullopt});
    }
    std::vector<QString> longSent;
    for (int n = 9; n <= 24; ++n)  // m8 is an answer too; m25, a question, is this turn's
        longSent.push_back(QStringLiteral("m%1").arg(n));
    longSent.push_back(Q("CONTEXT"));
    const Case cases[] = {
        {long_, longSent},
        {Roles({R::User, R::Result, R::Result, R::Assistant}), {Q("m1"), Q("m4"), Q("CONTEXT")}},
        {Roles({R::User, R::Assistant, R::User}), {Q("m1"), Q("m2"), Q("CONTEXT")}},
        {Roles({R::User, R::Action, R::Action}), {Q("m1"), Q("CONTEXT")}},
        {Roles({R::Assistant, R::Result}), {Q("CONTEXT")}},
        {{}, {Q("CONTEXT")}},
    };
    for (const Case& c : cases) {
        AssistantRequest request;
        request.History = List<AssistantMessage>(c.history);
        EXPECT_EQ(Texts(AssistantService::Messages(request)), c.sent);
    }
}

TEST(AssistantServiceMessages, DropsBlankWordsKeepsActionEntriesAndScrubsTextAndArguments) {
    AssistantRequest request;
    request.History = List<AssistantMessage>{
        Tests::Said(R::User, Q("my password=hunter2")),
        Tests::Said(R::Assistant, Q("   ")),
        Tests::Call(Q(""), Q("call password=x"), Q("tick_table"), Q(R"({"password":"hunter2","table":"dbo.A"})")),
        Tests::Result(Q("Bearer abcdefgh done"), Q("call password=x")),
    };
    const List<AssistantMessage> sent = AssistantService::Messages(request);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], Tests::Said(R::User, Q("my password=***")));
    EXPECT_EQ(sent[1],
              Tests::Call(Q(""), Q("call password=x"), Q("tick_table"), Q(R"({"password":"***","table":"dbo.A"})")));
    EXPECT_EQ(sent[2], Tests::Result(Q("Bearer *** done"), Q("call password=x")));
    // After a round of actions an empty task asks the model to carry on.
    EXPECT_THAT(S(sent[3].Text), HasSubstr("Task: Carry on with the results of the actions above.\n"));

    request.History = List<AssistantMessage>{Tests::Said(R::User, Q("q")), Tests::Said(R::Assistant, Q("a"))};
    request.Task = Q("  ");
    EXPECT_THAT(S(AssistantService::Messages(request).Items().back().Text), HasSubstr("Task: \nEND CONTEXT"));
}

// ---- On the pool

TEST_F(AssistantServiceTest, AskAsyncHandsEveryPieceToTheReceiversThreadBeforeItFinishes) {
    SetUp(AssistantProvider::Anthropic);
    SaveKey(AssistantProvider::Anthropic, "k");
    provider_->pieces = {Q("one "), Q("two "), Q("three")};
    QObject receiver;
    QStringList seen;
    bool allOnThisThread = true;
    QFuture<AssistantReply> future = service_.AskAsync(Question("q"), &receiver,
                                                       [&](const QString& piece) {
                                                           allOnThisThread &=
                                                               QThread::currentThread() == receiver.thread();
                                                           seen << piece;
                                                       },
                                                       {});
    bool done = false;
    QStringList seenAtEnd;
    // A failure ends the wait too; the result below then shows it.
    [[maybe_unused]] auto finished = future
                                         .then(&receiver,
                                               [&](AssistantReply) {
                                                   seenAtEnd = seen;
                                                   done = true;
                                               })
                                         .onFailed(&receiver, [&] { done = true; })
                                         .onCanceled(&receiver, [&] { done = true; });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(seenAtEnd, (QStringList{"one ", "two ", "three"}));
    EXPECT_TRUE(allOnThisThread);
    EXPECT_EQ(future.result().Text, Q("OK"));
}

TEST_F(AssistantServiceTest, AFailureOfTheTextCallbackEndsTheAskInsteadOfLeavingItsThread) {
    SetUp(AssistantProvider::Anthropic);
    SaveKey(AssistantProvider::Anthropic, "k");
    provider_->pieces = {Q("one "), Q("two "), Q("three")};
    QObject receiver;
    int calls = 0;
    QFuture<AssistantReply> future = service_.AskAsync(Question("q"), &receiver,
                                                       [&](const QString&) {
                                                           ++calls;
                                                           throw AssistantException(Q("The answer cannot be shown."));
                                                       },
                                                       {});
    bool done = false;
    [[maybe_unused]] auto finished = future.then(&receiver, [&](AssistantReply) { done = true; })
                                         .onFailed(&receiver, [&] { done = true; })
                                         .onCanceled(&receiver, [&] { done = true; });
    // The failure never escapes into the receiver's event loop.
    while (!done)
        ASSERT_NO_THROW(QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100));
    EXPECT_EQ(calls, 1);  // nothing more is handed over after a failure
    EXPECT_EQ(FailureOf([&] { future.result(); }), Q("The answer cannot be shown."));
}

TEST_F(AssistantServiceTest, AReceiverThatGoesFirstGetsNothingMoreAndTheFutureEndsCancelled) {
    SetUp(AssistantProvider::Anthropic);
    SaveKey(AssistantProvider::Anthropic, "k");
    provider_->pieces = {Q("late")};
    auto asking = std::make_shared<std::promise<void>>();
    std::future<void> asked = asking->get_future();
    std::promise<void> release;
    provider_->failure = [asking, released = release.get_future().share()](std::stop_token) {
        asking->set_value();
        released.wait();
    };
    int seen = 0;
    QFuture<AssistantReply> future;
    {
        QObject receiver;
        future = service_.AskAsync(Question("q"), &receiver, [&seen](const QString&) { ++seen; }, {});
        asked.wait();
    }
    release.set_value();
    ASSERT_TRUE(Core::Async::WaitForIdle(std::chrono::seconds(60)));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(future.isFinished());
    EXPECT_TRUE(future.isCanceled());
    EXPECT_EQ(seen, 0);
}

TEST_F(AssistantServiceTest, AsyncFailuresKeepTheirType) {
    QFuture<AssistantReply> test = service_.TestAsync({});
    EXPECT_EQ(FailureOf([&] { test.waitForFinished(); }),
              Q("The assistant is not set up. Open its settings (the gear at the top of the assistant), pick a "
                "provider and a model, and save its key."));
    SaveKey(AssistantProvider::OpenAI, "k");
    QFuture<List<AssistantModel>> models = service_.ModelsAsync(AssistantProvider::OpenAI, std::nullopt, {}, {});
    EXPECT_EQ(models.result(), provider_->models);
}

}  // namespace
}  // namespace Vantrel::Assistant
