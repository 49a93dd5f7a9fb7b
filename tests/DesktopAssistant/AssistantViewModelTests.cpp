// The conversation and its action loop, headless, against a scripted
// provider behind the real assistant service.

#include "AssistantTestSupport.h"

#include "Desktop/Assistant/ViewModels/AssistantViewModel.h"
#include "Desktop/Assistant/ViewModels/IAssistantWindows.h"

#include "Core/Async/Async.h"

#include <QSignalSpy>
#include <QWindow>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Vantrel::Desktop::Tests {
namespace {

using namespace Assistant;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ViewModels::AssistantMessageViewModel;
using ViewModels::AssistantViewModel;
using R = AssistantRole;

class AssistantViewModelTest : public ::testing::Test, protected ServiceFixture {
protected:
    void SetUp() override {
        SaveSettings();
        SaveKey(AssistantProvider::Anthropic, Q("sk-ant-api03-SECRET"));
    }

    AssistantViewModel& Make(bool withActions = true) {
        vm_ = std::make_unique<AssistantViewModel>(
            service,
            [this] {
                ++contexts;
                if (contextFailure)
                    contextFailure();
                AssistantContext context;
                context.Tool = Q("SQL Veilwork");
                context.Database = database;
                return context;
            },
            [this](const QString& text) { copied << text; },
            withActions ? std::optional<AssistantActions>(actions.Make()) : std::nullopt);
        return *vm_;
    }

    // Asks through the Ask button and waits until the question has ended or
    // an action waits for the user.
    void Ask(const QString& question) {
        vm_->SetInput(question);
        vm_->SendCommand()->execute();
        Settle();
    }
    void Settle() {
        ASSERT_TRUE(WaitUntil([&] { return Ended() || vm_->Pending(); }));
    }
    void Done() {
        ASSERT_TRUE(WaitUntil([&] { return Ended(); }));
    }
    // The question has ended, and its command with it.
    bool Ended() const { return !vm_->IsBusy() && !vm_->AskCommand()->Running(); }

    // The conversation as shown: "You: q", "Action: name = result (note)",
    // "Assistant: text (note)".
    QStringList Shown() const {
        QStringList shown;
        vm_->Messages()->ForEach([&shown](const AssistantMessageViewModel* m) {
            QString line = m->Who() + QStringLiteral(": ");
            line += m->IsAction() ? (m->Text().isEmpty() ? QString() : m->Text() + QStringLiteral(" / ")) + m->Result()
                                  : m->Text();
            if (m->HasNote())
                line += QStringLiteral(" (") + m->Note() + u')';
            shown << line;
        });
        return shown;
    }

    FakeActions actions;
    std::unique_ptr<AssistantViewModel> vm_;
    int contexts = 0;
    std::function<void()> contextFailure;
    std::optional<QString> database = Q("Sales");
    QStringList copied;
};

// ---- One question, one answer

TEST_F(AssistantViewModelTest, AnAnswerStreamsInAndStaysWithItsQuestion) {
    Make();
    Turn answer = Says(Q("Intro\n```sql\nSELECT 1\n```\nOutro"));
    answer.Pieces = {Q("Intro\n```sql\nSEL"), Q("ECT 1\n```\nOutro")};
    provider->Script({answer});
    QSignalSpy focus(vm_.get(), &AssistantViewModel::focusQuestionWanted);
    Ask(Q("  What is ticked?  "));

    EXPECT_THAT(Shown(), ElementsAre(Q("You: What is ticked?"), Q("Assistant: Intro\n```sql\nSELECT 1\n```\nOutro")));
    EXPECT_EQ(vm_->Input(), Q(""));
    EXPECT_FALSE(vm_->HasError());
    ASSERT_EQ(focus.count(), 1);
    EXPECT_FALSE(focus.at(0).at(0).toBool());  // an answer does not pull the window forward
    const AssistantMessageViewModel* reply = vm_->Messages()->At(1);
    EXPECT_FALSE(reply->IsThinking());
    ASSERT_EQ(reply->Blocks()->Count(), 3);
    EXPECT_TRUE(reply->Blocks()->At(1)->IsCode());
    EXPECT_EQ(reply->Blocks()->At(1)->Language(), Q("sql"));
    EXPECT_EQ(reply->Blocks()->At(1)->Text(), Q("SELECT 1"));

    // The first request: the question is the task, the context block last,
    // the actions offered.
    const std::vector<Request> sent = provider->Requests();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].Messages.size(), 1u);
    EXPECT_THAT(S(sent[0].Context()), HasSubstr("Task: What is ticked?"));
    EXPECT_THAT(S(sent[0].Context()), HasSubstr("database Sales"));
    EXPECT_EQ(sent[0].Actions.size(), 3u);
    EXPECT_EQ(contexts, 1);
}

TEST_F(AssistantViewModelTest, TheNextQuestionCarriesTheConversationSoFar) {
    Make(false);
    provider->Script({Says(Q("First answer.")), Says(Q("Second answer."))});
    Ask(Q("First?"));
    Ask(Q("Second?"));
    const std::vector<Request> sent = provider->Requests();
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(sent[1].Messages.size(), 3u);
    EXPECT_EQ(sent[1].Messages[0].Text, Q("First?"));
    EXPECT_EQ(sent[1].Messages[1].Role, R::Assistant);
    EXPECT_EQ(sent[1].Messages[1].Text, Q("First answer."));
    EXPECT_THAT(S(sent[1].Context()), HasSubstr("Task: Second?"));
    EXPECT_TRUE(sent[1].Actions.empty());  // none offered
}

struct NoteCase {
    const char* name;
    AssistantReply reply;
    const char* note;  // none: nullptr
    bool thinking;
};

class AnswerNotes : public AssistantViewModelTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(AnswerNotes, SayWhyAnAnswerIsShortOrMissing) {
    Make();
    Turn turn;
    turn.Reply = GetParam().reply;
    provider->Script({turn});
    Ask(Q("q"));
    ASSERT_EQ(vm_->Messages()->Count(), 2);
    const AssistantMessageViewModel* reply = vm_->Messages()->At(1);
    if (GetParam().note)
        EXPECT_EQ(reply->Note(), Q(GetParam().note));
    else
        EXPECT_FALSE(reply->HasNote());
    EXPECT_EQ(reply->Text(), GetParam().reply.Text);
    EXPECT_EQ(reply->IsThinking(), GetParam().thinking);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerNotes,
    ::testing::Values(NoteCase{"Plain", {Q("Fine."), Q("m"), 0, 0, Q("end_turn"), false, std::nullopt}, nullptr, false},
                      NoteCase{"Refused",
                               {Q("I can't help with that."), Q("gpt-5"), 0, 0, Q("stop"), true, std::nullopt},
                               "gpt-5 would not answer this.",
                               false},
                      NoteCase{"RefusedWithoutText",
                               {Q(""), Q("claude-x"), 0, 0, Q("refusal"), true, std::nullopt},
                               "claude-x would not answer this.",
                               false},
                      NoteCase{"RefusedByAnUnnamedModel",
                               {Q(""), Q(""), 0, 0, Q("refusal"), true, std::nullopt},
                               "The model would not answer this.",
                               false},
                      NoteCase{"CutAtMaxTokens",
                               {Q("Part"), Q("m"), 0, 0, Q("max_tokens"), false, std::nullopt},
                               "Cut short at the model's limit. Ask for the rest.",
                               false},
                      NoteCase{"CutAtLength",
                               {Q("Part"), Q("m"), 0, 0, Q("length"), false, std::nullopt},
                               "Cut short at the model's limit. Ask for the rest.",
                               false},
                      NoteCase{"NoTextNoCalls",
                               {Q(""), Q("m"), 0, 0, Q("stop"), false, std::nullopt},
                               "The model gave no answer. Ask again, or put the question another way.",
                               false},
                      NoteCase{"OnlyBlanks",
                               {Q(" \n "), Q("m"), 0, 0, Q("stop"), false, std::nullopt},
                               "The model gave no answer. Ask again, or put the question another way.",
                               false},
                      NoteCase{"AnEmptyCallList",
                               {Q(""), Q("m"), 0, 0, Q("stop"), false, List<AssistantCall>()},
                               "The model gave no answer. Ask again, or put the question another way.",
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Actions

TEST_F(AssistantViewModelTest, ARoundOfActionsRunsAndTheModelIsAskedAgainWithTheResults) {
    Make();
    provider->Script(
        {Calls({Q("list_tables"), Q(R"(tick_table({"table":"dbo.Person","ticked":true}))")}, Q("Let me look.")),
         Says(Q("Ticked dbo.Person."))});
    Ask(Q("Scramble the personal tables."));

    EXPECT_THAT(Shown(), ElementsAre(Q("You: Scramble the personal tables."),
                                     Q("Action: list_tables: Let me look. / list_tables done"),
                                     Q("Action: tick_table: tick_table done"), Q("Assistant: Ticked dbo.Person.")));
    ASSERT_EQ(actions.calls.size(), 2u);
    EXPECT_EQ(actions.bound, 1);
    EXPECT_EQ(contexts, 2);  // a fresh context for every request

    const std::vector<Request> sent = provider->Requests();
    ASSERT_EQ(sent.size(), 2u);
    const std::vector<AssistantMessage>& second = sent[1].Messages;
    ASSERT_EQ(second.size(), 6u);
    EXPECT_EQ(second[0].Role, R::User);
    EXPECT_EQ(second[0].Text, Q("Scramble the personal tables."));
    EXPECT_EQ(second[1].Role, R::Action);
    EXPECT_EQ(second[1].Text, Q("Let me look."));
    EXPECT_EQ(second[1].Action, Q("list_tables"));
    EXPECT_EQ(second[2].Role, R::Result);
    EXPECT_EQ(second[2].Text, Q("list_tables done"));
    EXPECT_EQ(second[2].CallId, second[1].CallId);
    EXPECT_EQ(second[3].Action, Q("tick_table"));
    EXPECT_EQ(second[3].Text, Q(""));
    EXPECT_EQ(second[4].Text, Q("tick_table done"));
    EXPECT_THAT(S(second[5].Text), HasSubstr("Task: Carry on with the results of the actions above."));
}

TEST_F(AssistantViewModelTest, TheWordsBeforeCallsShowOnlyOnTheQuestionsFirstAction) {
    Make();
    provider->Script({Calls({Q("list_tables")}, Q("First.")), Calls({Q("list_tables")}, Q("Again.")), Says(Q("Ok."))});
    Ask(Q("q"));
    EXPECT_THAT(Shown(), ElementsAre(Q("You: q"), Q("Action: list_tables: First. / list_tables done"),
                                     Q("Action: list_tables: list_tables done"), Q("Assistant: Ok.")));
}

TEST_F(AssistantViewModelTest, AnUnknownActionRepliesSoAndTheLoopGoesOn) {
    Make();
    provider->Script({Calls({Q("drop_database")}), Says(Q("Sorry."))});
    Ask(Q("q"));
    EXPECT_THAT(Shown(), ElementsAre(Q("You: q"), Q("Action: drop_database: There is no action called drop_database."),
                                     Q("Assistant: Sorry.")));
    EXPECT_TRUE(vm_->Messages()->At(1)->ShowsResult());
    EXPECT_TRUE(actions.calls.empty());
}

TEST_F(AssistantViewModelTest, WithoutActionsEveryCallIsUnknown) {
    Make(false);
    provider->Script({Calls({Q("list_tables")}), Says(Q("Ok."))});
    Ask(Q("q"));
    EXPECT_THAT(Shown(), ElementsAre(Q("You: q"), Q("Action: list_tables: There is no action called list_tables."),
                                     Q("Assistant: Ok.")));
}

struct FailureCase {
    const char* name;
    std::function<QString(const AssistantCall&)> answer;
    const char* result;
};

class ActionFailures : public AssistantViewModelTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ActionFailures, ReachTheModelAsTheResultAndTheQuestionGoesOn) {
    Make();
    actions.Named(Q("list_tables")).Answer = GetParam().answer;
    provider->Script({Calls({Q("list_tables")}), Says(Q("It failed."))});
    Ask(Q("q"));
    ASSERT_EQ(vm_->Messages()->Count(), 3);
    const AssistantMessageViewModel* action = vm_->Messages()->At(1);
    EXPECT_EQ(action->Result(), Q(GetParam().result));
    EXPECT_EQ(action->Note(), Q("Failed."));
    EXPECT_TRUE(action->ShowsResult());
    EXPECT_FALSE(vm_->HasError());
    EXPECT_EQ(provider->Requests()[1].Messages[2].Text, Q(GetParam().result));
}

INSTANTIATE_TEST_SUITE_P(Cases, ActionFailures,
                         ::testing::Values(FailureCase{"AssistantFailure",
                                                       [](const AssistantCall&) -> QString {
                                                           throw AssistantException(Q("The table is gone."));
                                                       },
                                                       "The action failed: The table is gone."},
                                           FailureCase{"OtherFailure",
                                                       [](const AssistantCall&) -> QString {
                                                           throw VantrelException(
                                                               Q("The server closed the connection."));
                                                       },
                                                       "The action failed: The server closed the connection."}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CutCase {
    const char* name;
    int length;
    int shownLength;  // of the result
};

class ActionReplies : public AssistantViewModelTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(ActionReplies, AreCutAt16384Characters) {
    Make();
    const QString reply = QString(GetParam().length, u'x');
    actions.Named(Q("list_tables")).Answer = [reply](const AssistantCall&) { return reply; };
    provider->Script({Calls({Q("list_tables")}), Says(Q("Ok."))});
    Ask(Q("q"));
    const QString result = vm_->Messages()->At(1)->Result();
    EXPECT_EQ(result.size(), GetParam().shownLength);
    if (GetParam().length > 16384)
        EXPECT_TRUE(result.endsWith(Q("x\n(cut here, as it was too long)")));
    else
        EXPECT_EQ(result, reply);
    EXPECT_EQ(provider->Requests()[1].Messages[2].Text, result);
}

INSTANTIATE_TEST_SUITE_P(Cases, ActionReplies,
                         ::testing::Values(CutCase{"Short", 10, 10}, CutCase{"Exactly", 16384, 16384},
                                           CutCase{"OneOver", 16385, 16384 + 31}, CutCase{"Long", 50000, 16384 + 31}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AssistantReplies, ACutTextIsNotCutAgainAndNeverSplitsACharacter) {
    const QString once = AssistantReplies::Cut(QString(20000, u'y'));
    EXPECT_EQ(AssistantReplies::Cut(once), once);
    QString pairs;
    while (pairs.size() < 20000)
        pairs += QString::fromUtf8("\xF0\x9F\x98\x80");  // a pair of UTF-16 units
    pairs.prepend(u'a');                                 // the cut falls inside a pair
    const QString cut = AssistantReplies::Cut(pairs);
    EXPECT_EQ(cut.size(), 16383 + 31);
    EXPECT_FALSE(cut.at(16382).isHighSurrogate());
    EXPECT_EQ(AssistantReplies::Cut(cut), cut);
}

TEST_F(AssistantViewModelTest, TheEighthRoundOfActionsFailsTheQuestion) {
    Make();
    provider->Always(Calls({Q("list_tables")}));
    Ask(Q("Keep going."));
    EXPECT_EQ(provider->Count(), 8);
    EXPECT_EQ(actions.calls.size(), 7u);
    EXPECT_EQ(vm_->Error(),
              Q("The assistant asked for 8 rounds of actions without answering. Ask again, more narrowly."));
    EXPECT_EQ(vm_->Input(), Q("Keep going."));
    // The seven actions ran: they stay, with the question they answered.
    const QStringList shown = Shown();
    ASSERT_EQ(shown.size(), 8);
    EXPECT_EQ(shown[0], Q("You: Keep going."));
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(shown[i], Q("Action: list_tables: list_tables done"));
}

TEST_F(AssistantViewModelTest, SevenRoundsAndThenAnAnswerIsFine) {
    Make();
    std::vector<Turn> script;
    for (int i = 0; i < 7; ++i)
        script.push_back(Calls({Q("list_tables")}));
    script.push_back(Says(Q("Done at last.")));
    provider->Script(script);
    Ask(Q("q"));
    EXPECT_FALSE(vm_->HasError());
    EXPECT_EQ(Shown().size(), 9);
    EXPECT_EQ(Shown().last(), Q("Assistant: Done at last."));
}

// ---- Approval

TEST_F(AssistantViewModelTest, AnActionThatChangesSomethingWaitsForRunAndNothingIsSentMeanwhile) {
    Make();
    provider->Script({Calls({Q("scramble_database")}, Q("Scrambling now.")), Says(Q("Scrambled."))});
    Ask(Q("Scramble it."));
    AssistantMessageViewModel* waiting = vm_->Pending();
    ASSERT_TRUE(waiting);
    EXPECT_TRUE(waiting->IsPending());
    EXPECT_EQ(waiting->Question(), Q("Scramble Sales on sql01?"));
    EXPECT_TRUE(vm_->IsBusy());
    EXPECT_TRUE(actions.calls.empty());
    // The answer message waits after the action, not before it.
    EXPECT_THAT(Shown(), ElementsAre(Q("You: Scramble it."), Q("Action: scramble_database: Scrambling now. / ")));
    QCoreApplication::processEvents();
    EXPECT_EQ(provider->Count(), 1);

    waiting->RunCommand()->execute();
    EXPECT_TRUE(waiting->IsPending());  // the loop goes on after Run returns
    Done();
    EXPECT_FALSE(waiting->IsPending());
    EXPECT_EQ(vm_->Pending(), nullptr);
    ASSERT_EQ(actions.calls.size(), 1u);
    EXPECT_THAT(Shown(), ElementsAre(Q("You: Scramble it."),
                                     Q("Action: scramble_database: Scrambling now. / scramble_database done"),
                                     Q("Assistant: Scrambled.")));
    EXPECT_EQ(provider->Requests()[1].Messages[2].Text, Q("scramble_database done"));
}

struct SkipCase {
    const char* name;
    const char* typed;  // nullptr: the Skip button
    const char* result;
    const char* note;
};

class Skipping : public AssistantViewModelTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(Skipping, TellsTheModelWhatTheUserSaid) {
    Make();
    provider->Script({Calls({Q("scramble_database")}), Says(Q("Fine."))});
    Ask(Q("Scramble it."));
    ASSERT_TRUE(vm_->Pending());
    if (GetParam().typed) {
        vm_->SetInput(Q(GetParam().typed));
        ASSERT_TRUE(vm_->SendCommand()->CanExecute());
        vm_->SendCommand()->execute();
        EXPECT_EQ(vm_->Input(), Q(""));
    } else {
        vm_->Pending()->SkipCommand()->execute();
    }
    Done();
    EXPECT_TRUE(actions.calls.empty());
    const AssistantMessageViewModel* action = vm_->Messages()->At(1);
    EXPECT_EQ(action->Result(), Q(GetParam().result));
    EXPECT_EQ(action->Note(), Q(GetParam().note));
    EXPECT_FALSE(action->ShowsResult());  // the note says it in the user's words
    EXPECT_EQ(provider->Requests()[1].Messages[2].Text, Q(GetParam().result));
    EXPECT_EQ(vm_->Messages()->Count(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Skipping,
    ::testing::Values(SkipCase{"Button", nullptr, "The user said no, so this did not run.", "Skipped."},
                      SkipCase{"Words", "  not yet  ", "The user did not run this and said: not yet",
                               "Skipped. You said: not yet"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ApprovalCase {
    const char* name;
    const char* call;
    const char* question;  // nullptr: runs without asking
};

class Approval : public AssistantViewModelTest, public ::testing::WithParamInterface<ApprovalCase> {};

TEST_P(Approval, IsAskedForWhatChangesOrClearsAndNotForTheRest) {
    Make();
    provider->Script({Calls({Q(GetParam().call)}), Says(Q("Ok."))});
    Ask(Q("q"));
    if (!GetParam().question) {
        EXPECT_FALSE(vm_->IsBusy());
        EXPECT_EQ(actions.calls.size(), 1u);
        return;
    }
    ASSERT_TRUE(vm_->Pending());
    EXPECT_EQ(vm_->Pending()->Question(), Q(GetParam().question));
    vm_->Pending()->Run();
    Done();
    EXPECT_EQ(actions.calls.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Approval,
    ::testing::Values(ApprovalCase{"Ticking", R"(tick_table({"table":"dbo.A","ticked":true}))", nullptr},
                      ApprovalCase{"Clearing", R"(tick_table({"table":"dbo.A","ticked":false}))", "Clear the table?"},
                      ApprovalCase{"Scrambling", "scramble_database", "Scramble Sales on sql01?"},
                      ApprovalCase{"Reading", "list_tables", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AssistantViewModelTest, AChangingActionWithoutAQuestionOfItsOwnAsksInGeneralWords) {
    AssistantActions plain;
    plain.Offered = List<AssistantAction>{{Q("wipe"), Q("Wipes."), Q("{}"), true}};
    plain.Run = [](const AssistantCall&, std::stop_token) { return Core::Async::Ready(Q("wiped")); };
    vm_ = std::make_unique<AssistantViewModel>(
        service, [] { return AssistantContext{}; }, nullptr, plain);
    provider->Script({Calls({Q("wipe")}), Says(Q("Ok."))});
    Ask(Q("q"));
    ASSERT_TRUE(vm_->Pending());
    EXPECT_EQ(vm_->Pending()->Question(), Q("Run wipe?"));
    vm_->Pending()->Run();
    Done();
    EXPECT_EQ(vm_->Messages()->At(1)->Result(), Q("wiped"));
}

// ---- Stop and failure

TEST_F(AssistantViewModelTest, StopWhileTheCardWaitsTakesTheQuestionBackButKeepsWhatRan) {
    Make();
    provider->Script({Calls({Q("list_tables")}, Q("Looking.")), Calls({Q("scramble_database")})});
    Ask(Q("Scramble the personal tables."));
    ASSERT_TRUE(vm_->Pending());
    vm_->SetInput(Q("typed meanwhile"));
    vm_->AskCancelCommand()->execute();
    Done();

    EXPECT_EQ(vm_->Error(), Q("Stopped."));
    EXPECT_EQ(vm_->Input(), Q("Scramble the personal tables."));
    EXPECT_EQ(vm_->Pending(), nullptr);
    EXPECT_EQ(actions.calls.size(), 1u);  // the scramble never ran
    EXPECT_THAT(Shown(), ElementsAre(Q("You: Scramble the personal tables."),
                                     Q("Action: list_tables: Looking. / list_tables done")));
    EXPECT_EQ(provider->Count(), 2);

    // The next question knows what was done.
    provider->Script({Says(Q("Ok."))});
    Ask(Q("What did you do?"));
    const std::vector<AssistantMessage> third = provider->Requests()[2].Messages;
    ASSERT_EQ(third.size(), 4u);
    EXPECT_EQ(third[1].Action, Q("list_tables"));
    EXPECT_EQ(third[2].Text, Q("list_tables done"));
}

TEST_F(AssistantViewModelTest, StopWhileTheModelAnswersTakesEverythingBack) {
    Make();
    provider->Script({Says(Q("Earlier answer.")), Waits()});
    Ask(Q("Earlier?"));
    vm_->SetInput(Q("Now?"));
    vm_->SendCommand()->execute();
    ASSERT_TRUE(WaitUntil([&] { return provider->Count() == 2; }));
    EXPECT_TRUE(vm_->IsBusy());
    EXPECT_FALSE(vm_->ClearCommand()->CanExecute());
    vm_->AskCancelCommand()->execute();
    Done();
    EXPECT_EQ(vm_->Error(), Q("Stopped."));
    EXPECT_EQ(vm_->Input(), Q("Now?"));
    EXPECT_THAT(Shown(), ElementsAre(Q("You: Earlier?"), Q("Assistant: Earlier answer.")));
}

TEST_F(AssistantViewModelTest, AFailedQuestionShowsTheMessageAndGoesBackIntoTheBox) {
    Make();
    SaveKey(AssistantProvider::Anthropic, Q(""));
    Ask(Q("q"));
    EXPECT_EQ(vm_->Error(), Q("The Anthropic key is not saved. Save it in the assistant's settings (the gear at the "
                              "top of the assistant)."));
    EXPECT_EQ(vm_->Input(), Q("q"));
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_TRUE(vm_->IsEmpty());

    // The next question clears the error line.
    SaveKey(AssistantProvider::Anthropic, Q("k"));
    provider->Script({Says(Q("Ok."))});
    Ask(Q("q"));
    EXPECT_FALSE(vm_->HasError());
}

TEST_F(AssistantViewModelTest, AFailingContextIsShownAsAnyOtherFailure) {
    Make();
    contextFailure = [] { throw VantrelException(Q("The schema is gone.")); };
    Ask(Q("q"));
    EXPECT_EQ(vm_->Error(), Q("The schema is gone."));
    EXPECT_EQ(provider->Count(), 0);
    EXPECT_EQ(vm_->Input(), Q("q"));
}

// ---- Commands and the rest

TEST_F(AssistantViewModelTest, CommandsFollowTheInputTheBusyStateAndTheMessages) {
    Make();
    struct Case {
        const char* input;
        bool ask;
    };
    for (const Case& c : {Case{"", false}, Case{"   \n ", false}, Case{"x", true}}) {
        vm_->SetInput(Q(c.input));
        EXPECT_EQ(vm_->AskCommand()->CanExecute(), c.ask) << c.input;
        EXPECT_EQ(vm_->SendCommand()->CanExecute(), c.ask) << c.input;
    }
    EXPECT_FALSE(vm_->ClearCommand()->CanExecute());
    vm_->SetInput(Q(""));
    vm_->SendCommand()->execute();  // nothing to send
    EXPECT_EQ(provider->Count(), 0);

    provider->Script({Calls({Q("scramble_database")})});
    Ask(Q("q"));
    ASSERT_TRUE(vm_->Pending());
    // Waiting for the card: Send skips with words, so it needs words.
    EXPECT_FALSE(vm_->AskCommand()->CanExecute());
    EXPECT_FALSE(vm_->SendCommand()->CanExecute());
    vm_->SetInput(Q("no"));
    EXPECT_TRUE(vm_->SendCommand()->CanExecute());
    EXPECT_FALSE(vm_->ClearCommand()->CanExecute());
    vm_->SendCommand()->execute();
    Done();
    EXPECT_TRUE(vm_->ClearCommand()->CanExecute());

    QSignalSpy empty(vm_.get(), &AssistantViewModel::IsEmptyChanged);
    vm_->ClearCommand()->execute();
    EXPECT_TRUE(vm_->IsEmpty());
    EXPECT_FALSE(vm_->HasError());
    EXPECT_EQ(empty.count(), 1);
    EXPECT_FALSE(vm_->ClearCommand()->CanExecute());
}

TEST_F(AssistantViewModelTest, SendWaitsUntilTheLastQuestionHasWoundDown) {
    Make();
    provider->Script({Says(Q("One.")), Says(Q("Two."))});
    vm_->SetInput(Q("First?"));
    vm_->SendCommand()->execute();
    ASSERT_TRUE(WaitUntil([&] { return !vm_->IsBusy(); }));
    vm_->SetInput(Q("Second?"));
    // Sendable exactly when the ask can run: never a press that does nothing.
    EXPECT_EQ(vm_->SendCommand()->CanExecute(), vm_->AskCommand()->CanExecute());
    ASSERT_TRUE(WaitUntil([&] { return vm_->SendCommand()->CanExecute(); }));
    vm_->SendCommand()->execute();
    Done();
    EXPECT_THAT(Shown(), ElementsAre(Q("You: First?"), Q("Assistant: One."), Q("You: Second?"), Q("Assistant: Two.")));
}

TEST_F(AssistantViewModelTest, HistoryLeavesOutEmptyAnswersAndPairsEveryActionWithItsResult) {
    Make();
    auto* question = new AssistantMessageViewModel(true, Q("q"));
    auto* action =
        new AssistantMessageViewModel(AssistantCall{Q("c9"), Q("show_table"), Q(R"({"name":"A"})")}, Q("Looking."));
    auto* unfinished = new AssistantMessageViewModel(AssistantCall{Q("c10"), Q("list_tables"), Q("{}")}, Q(""));
    auto* empty = new AssistantMessageViewModel(false, Q(""));
    auto* answer = new AssistantMessageViewModel(false, Q("A has 3 columns."));
    action->SetResult(Q("A: 3 columns"));
    for (AssistantMessageViewModel* m : {question, action, unfinished, empty, answer})
        vm_->Messages()->Append(m);
    const std::vector<AssistantMessage> history = vm_->History();
    EXPECT_THAT(
        history,
        ElementsAre(AssistantMessage{R::User, Q("q"), std::nullopt, std::nullopt, std::nullopt},
                    AssistantMessage{R::Action, Q("Looking."), Q("c9"), Q("show_table"), Q(R"({"name":"A"})")},
                    AssistantMessage{R::Result, Q("A: 3 columns"), Q("c9"), std::nullopt, std::nullopt},
                    AssistantMessage{R::Action, Q(""), Q("c10"), Q("list_tables"), Q("{}")},
                    AssistantMessage{R::Result, Q(""), Q("c10"), std::nullopt, std::nullopt},
                    AssistantMessage{R::Assistant, Q("A has 3 columns."), std::nullopt, std::nullopt, std::nullopt}));
}

TEST_F(AssistantViewModelTest, TheWholeConversationGoesToTheServiceWhichSendsItsLastTwentyMessages) {
    Make(false);
    std::vector<Turn> script;
    for (int i = 0; i < 13; ++i)
        script.push_back(Says(QStringLiteral("Answer %1").arg(i)));
    provider->Script(script);
    for (int i = 0; i < 13; ++i)
        Ask(QStringLiteral("Question %1").arg(i));
    EXPECT_EQ(vm_->History().size(), 26u);
    const std::vector<AssistantMessage> last = provider->Requests().back().Messages;
    // 24 messages before the last question: the window keeps the last 20,
    // from "Question 2" on, and the context block.
    ASSERT_EQ(last.size(), 21u);
    EXPECT_EQ(last.front().Text, Q("Question 2"));
    EXPECT_EQ(last[19].Text, Q("Answer 11"));
}

TEST_F(AssistantViewModelTest, CopiesAnswersAndResultsButNotQuestions) {
    Make();
    provider->Script({Calls({Q("list_tables")}), Says(Q("Here."))});
    Ask(Q("q"));
    const AssistantMessageViewModel* question = vm_->Messages()->At(0);
    const AssistantMessageViewModel* action = vm_->Messages()->At(1);
    const AssistantMessageViewModel* answer = vm_->Messages()->At(2);
    EXPECT_FALSE(question->CanCopy());
    EXPECT_TRUE(action->CanCopy());
    EXPECT_TRUE(answer->CanCopy());
    vm_->CopyCommand()->execute(QVariant::fromValue(const_cast<AssistantMessageViewModel*>(question)));
    vm_->CopyCommand()->execute(QVariant::fromValue(const_cast<AssistantMessageViewModel*>(action)));
    vm_->CopyCommand()->execute(QVariant::fromValue(const_cast<AssistantMessageViewModel*>(answer)));
    vm_->CopyTextCommand()->execute(Q("SELECT 1"));
    vm_->CopyTextCommand()->execute(Q(""));
    EXPECT_EQ(copied, (QStringList{Q("list_tables done"), Q("Here."), Q("SELECT 1")}));
}

TEST_F(AssistantViewModelTest, RefreshReadsTheSettingsAndTheKeyAgain) {
    Make();
    EXPECT_TRUE(vm_->IsSetUp());
    EXPECT_EQ(vm_->Using(), Q("Anthropic, model-x"));
    store->Remove(AssistantSecrets::Key(AssistantProvider::Anthropic));
    EXPECT_TRUE(vm_->IsSetUp());  // until it reads again
    vm_->Refresh();
    EXPECT_FALSE(vm_->IsSetUp());
    EXPECT_EQ(vm_->Using(), Q("Anthropic, model-x"));
    QFile::remove(service.Settings.Path);
    vm_->Refresh();
    EXPECT_EQ(vm_->Using(), Q(""));
    SaveSettings(AssistantProvider::OpenAI);
    SaveKey(AssistantProvider::OpenAI, Q("sk-1"));
    vm_->Refresh();
    EXPECT_TRUE(vm_->IsSetUp());
    EXPECT_EQ(vm_->Using(), Q("OpenAI, model-x"));
}

// The settings dialog as the panel opens it, through a fake opener.
class FakeWindows : public ViewModels::IAssistantWindows {
public:
    QFuture<void> ShowSettingsAsync(AssistantService&, QWindow* owner) override {
        ++shown;
        lastOwner = owner;
        closed = Core::Async::StartedPromise<void>();
        return closed->future();
    }
    QWindow* PopOut(ViewModels::AssistantViewModel&, QWindow*) override { return nullptr; }

    int shown = 0;
    QWindow* lastOwner = nullptr;
    std::shared_ptr<QPromise<void>> closed;
};

TEST_F(AssistantViewModelTest, SettingsOpenOnceAndRefreshAndFocusTheQuestionWhenTheyClose) {
    Make();
    EXPECT_FALSE(vm_->SettingsCommand()->CanExecute());  // nowhere to open them
    FakeWindows windows;
    vm_->SetWindows(&windows);
    QWindow owner;
    vm_->SettingsCommand()->execute(QVariant::fromValue(static_cast<QObject*>(&owner)));
    EXPECT_EQ(windows.shown, 1);
    EXPECT_EQ(windows.lastOwner, &owner);
    EXPECT_FALSE(vm_->SettingsCommand()->CanExecute());
    vm_->SettingsCommand()->execute();
    EXPECT_EQ(windows.shown, 1);

    SaveSettings(AssistantProvider::OpenAI);
    SaveKey(AssistantProvider::OpenAI, Q("sk-1"));
    QSignalSpy focus(vm_.get(), &AssistantViewModel::focusQuestionWanted);
    windows.closed->finish();
    ASSERT_TRUE(WaitUntil([&] { return focus.count() == 1; }));
    EXPECT_TRUE(focus.at(0).at(0).toBool());  // back to the panel's window
    EXPECT_EQ(vm_->Using(), Q("OpenAI, model-x"));
    EXPECT_TRUE(vm_->SettingsCommand()->CanExecute());
}

TEST_F(AssistantViewModelTest, TheKeyAndSecretsNeverReachTheProvidersMessages) {
    Make();
    provider->Script({Calls({Q(R"(list_tables({"filter":"sk-ant-api03-SECRET"}))")}), Says(Q("Ok."))});
    actions.Named(Q("list_tables")).Answer = [](const AssistantCall&) {
        return Q("Login failed; Password=Hunter2!; key sk-ant-api03-SECRET");
    };
    Ask(Q("My key is sk-ant-api03-SECRET, why?"));
    for (const Request& request : provider->Requests()) {
        EXPECT_EQ(request.Key, Q("sk-ant-api03-SECRET"));
        for (const AssistantMessage& message : request.Messages) {
            EXPECT_THAT(S(message.Text), Not(HasSubstr("SECRET")));
            EXPECT_THAT(S(message.Text), Not(HasSubstr("Hunter2")));
            EXPECT_THAT(S(message.Arguments.value_or(QString())), Not(HasSubstr("SECRET")));
        }
    }
}

}  // namespace
}  // namespace Vantrel::Desktop::Tests
