// The assistant on the application's main view model, end to end: the real
// assistant service and Anthropic provider against the loopback HTTPS peer
// playing the model, the real SQL service against the application's
// loopback SQL Server with the Sales databases, and the Scramble window
// played by the window opener. A question runs actions on the scramble on
// show; the scramble waits for Run and then for the Scramble window; Skip,
// Stop, an unknown action, a failing action and too many rounds each end as
// the user expects; and no request, log line or file holds the key, the SQL
// password, a row value or the seed.

#include "tests/App/AppFakes.h"
#include "tests/App/WorkspaceFixture.h"

#include "Core/Async/Async.h"
#include "Core/Diagnostics/DiagnosticLog.h"
#include "Desktop/Assistant/ViewModels/AssistantViewModel.h"
#include "Sql/SqlService.h"
#include "app/Shell/MainViewModel.h"
#include "app/Workspace/ScrambleTableViewModel.h"
#include "tests/support/app-server/AppServer.h"
#include "tests/support/app-server/SalesDatabase.h"
#include "tests/support/https-peer/HttpsPeer.h"
#include "tests/support/https-peer/ProviderStreams.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace Vantrel::App::Tests {
namespace {

using namespace Qt::Literals::StringLiterals;
using Desktop::ViewModels::AssistantMessageViewModel;
using Desktop::ViewModels::AssistantViewModel;
using Shell::MainViewModel;
using Testing::AnthropicAnswer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Testing::HttpsPeer;
using Testing::HttpsRequest;
using Testing::HttpsResponse;
using ::testing::Not;
using Testing::Scramble::AppServer;
using Workspace::ScrambleTableViewModel;
using Workspace::WorkspaceViewModel;
namespace Sales = Testing::Scramble::Sales;

const QString Key = u"sk-ant-ROAD-CANARY-KEY-5521"_s;
constexpr int Seed = 73519246;

// What the Qt message handler was given while a test ran.
QStringList& Messages() {
    static QStringList messages;
    return messages;
}
std::mutex& MessagesLock() {
    static std::mutex lock;
    return lock;
}

class AssistantRoad : public InEnglish {
protected:
    void SetUp() override {
        peer_.TrustInThisProcess();
        hub.passwords->Set(server_.Address(), AppServer::Login, AppServer::Password, false);
        hub.hub.SqlServiceFactory = [passwords = hub.passwords](
                                        std::shared_ptr<Core::Identity::TokenCredential> credential) {
            return std::static_pointer_cast<Sql::ISqlService>(
                std::make_shared<Sql::SqlService>(std::move(credential), passwords));
        };
        hub.assistant.Settings.Save({Vantrel::Assistant::AssistantProvider::Anthropic, peer_.Origin(), u"model-road"_s});
        hub.keys->Set(Vantrel::Assistant::AssistantSecrets::Key(Vantrel::Assistant::AssistantProvider::Anthropic), Key);

        Veilwork::ScrambleOptions options = Sales::Options();
        options.Seed = Seed;
        hub.store->Save({.Target = server_.Target(u"Sales"_s), .Options = options});
        main_ = std::make_unique<MainViewModel>(hub.hub, hub.windows, hub.windows);
        main_->SetSelectedIndex(0);
        ASSERT_TRUE(WaitUntil([&] { return main_->Current() && main_->Current()->Schema(); }));
        ASSERT_FALSE(main_->Current()->Status()->HasError()) << S(main_->Current()->Status()->Error());
        person_ = Row(u"dbo.Person"_s);
        ASSERT_TRUE(person_ && !person_->IsChecked() && person_->LooksPersonal());
        before_ = server_.Rows(u"Sales"_s, u"dbo.Person"_s);
        customers_ = server_.Rows(u"Sales"_s, u"dbo.Customer"_s);
    }

    void TearDown() override {
        main_.reset();
        Core::Async::WaitForIdle(std::chrono::seconds(30));
    }

    // The peer answers the n-th request with the n-th stream, and the last
    // one for every request after.
    void Answer(std::vector<QByteArray> streams) { peer_.SetHandler(Testing::StreamsInTurn(std::move(streams))); }

    AssistantViewModel& Assistant() const { return *main_->Assistant(); }
    WorkspaceViewModel& Workspace() const { return *main_->Current(); }
    ScrambleTableViewModel* Row(const QString& name) const {
        for (ScrambleTableViewModel* row : Workspace().TableList()->Tables())
            if (row->Name() == name)
                return row;
        return nullptr;
    }
    bool Ended() const { return !Assistant().IsBusy() && !Assistant().AskCommand()->Running(); }

    void Ask(const QString& question) {
        Assistant().SetInput(question);
        ASSERT_TRUE(Assistant().SendCommand()->CanExecute());
        Assistant().SendCommand()->execute();
    }
    // Waits until a card waits for the user or the question has ended.
    AssistantMessageViewModel* WaitForCard() const {
        EXPECT_TRUE(WaitUntil([&] { return Assistant().Pending() != nullptr || Ended(); }));
        return Assistant().Pending();
    }
    QStringList Shown() const {
        QStringList shown;
        Assistant().Messages()->ForEach([&shown](const AssistantMessageViewModel* m) {
            shown << m->Who() + u'|' + m->Text() + u'|' + m->Result();
        });
        return shown;
    }
    std::vector<Testing::Scramble::Row> PersonRows() const { return server_.Rows(u"Sales"_s, u"dbo.Person"_s); }

    AppServer server_{Sales::Databases()};
    HubFixture hub;
    HttpsPeer peer_;
    std::unique_ptr<MainViewModel> main_;
    ScrambleTableViewModel* person_ = nullptr;
    std::vector<Testing::Scramble::Row> before_;
    std::vector<Testing::Scramble::Row> customers_;
};

// The question, an action that runs, one that waits for Run and then for the
// Scramble window, and the answer.
TEST_F(AssistantRoad, ScrambleThePersonalTables) {
    Answer({AnthropicAnswer(u"I will tick the tables that look personal."_s, {{"toolu_1", "tick_suggested", "{}"}}),
            AnthropicAnswer(QString(), {{"toolu_2", "scramble_database", "{}"}}),
            AnthropicAnswer(u"Done: the personal tables hold fake values now."_s, {})});
    hub.windows.Confirm = Confirming(false, false);
    Ask(u"Scramble the personal tables."_s);

    AssistantMessageViewModel* card = WaitForCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->Question(), u"Scramble Sales on "_s + server_.Address() + u'?');
    EXPECT_TRUE(card->RunCommand()->CanExecute());
    EXPECT_TRUE(card->SkipCommand()->CanExecute());
    EXPECT_TRUE(person_->IsChecked());  // the tick ran without asking

    std::vector<HttpsRequest> seen = peer_.Requests();
    ASSERT_EQ(seen.size(), 2u);
    const std::string first = seen[0].Body.toStdString();
    EXPECT_EQ(seen[0].Header("x-api-key"), Key.toLatin1());
    EXPECT_FALSE(seen[0].Header("anthropic-version").isEmpty());
    for (const char* tool : {"list_tables", "show_table", "tick_table", "tick_suggested", "preview_table",
                             "scramble_database", "select_table"})
        EXPECT_THAT(first, HasSubstr(std::string("\"name\":\"") + tool + "\"")) << tool;
    EXPECT_THAT(first, HasSubstr("CONTEXT"));
    EXPECT_THAT(first, HasSubstr("dbo.Person: 400 rows now, not ticked, looks personal"));
    EXPECT_THAT(first, HasSubstr("Seed set, language en, 5,000 rows at a time"));
    EXPECT_THAT(seen[1].Body.toStdString(), HasSubstr("Ticked dbo.Person. Plan: 3 tables, 12 columns change, 1 left out."));

    // While the card waits nothing is sent and nothing is written.
    QTest::qWait(300);
    EXPECT_EQ(peer_.Requests().size(), 2u);
    EXPECT_TRUE(hub.windows.Confirmations.empty());
    EXPECT_EQ(PersonRows(), before_);

    card->Run();
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }));
    EXPECT_FALSE(Assistant().HasError()) << S(Assistant().Error());
    ASSERT_EQ(hub.windows.Confirmations.size(), 1u);
    EXPECT_NE(PersonRows(), before_);

    seen = peer_.Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_THAT(seen[2].Body.toStdString(), HasSubstr("Scrambled Sales: 1,204 rows in 3 tables."));
    const QStringList shown = Shown();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0], u"You|Scramble the personal tables.|"_s);
    EXPECT_THAT(S(shown[1]), ::testing::StartsWith("Action: tick_suggested|I will tick the tables that look "
                                                   "personal.|Ticked dbo.Person. Plan: "));
    EXPECT_THAT(S(shown[2]), ::testing::StartsWith("Action: scramble_database||Scrambled Sales: 1,204 rows"));
    EXPECT_EQ(shown[3], u"Assistant|Done: the personal tables hold fake values now.|"_s);
}

// Twice in one run: a scramble that ran, then the assistant's scramble with
// Run pressed on the card and the Scramble window closed, each way a user
// closes it. The card and the reply the model gets say the window was
// closed, not the summary of the scramble before (which the workspace's
// message line still shows), and a value set by hand in the copy stays.
TEST_F(AssistantRoad, AScrambleWhoseWindowIsClosedAfterOneThatRanSaysSoAndWritesNothing) {
    Answer({AnthropicAnswer(QString(), {{"toolu_1", "scramble_database", "{}"}}),
            AnthropicAnswer(u"Scrambled."_s, {}),
            AnthropicAnswer(QString(), {{"toolu_2", "scramble_database", "{}"}}),
            AnthropicAnswer(u"The window was closed."_s, {}),
            AnthropicAnswer(QString(), {{"toolu_3", "scramble_database", "{}"}}),
            AnthropicAnswer(u"The window was closed."_s, {}),
            AnthropicAnswer(QString(), {{"toolu_4", "scramble_database", "{}"}}),
            AnthropicAnswer(u"The window was closed."_s, {})});
    hub.windows.Confirm = Confirming(false, false);
    Ask(u"Scramble it."_s);
    AssistantMessageViewModel* card = WaitForCard();
    ASSERT_TRUE(card);
    card->Run();
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }));
    ASSERT_EQ(hub.windows.Confirmations.size(), 1u);
    const QString scrambled = Workspace().Status()->Message();
    ASSERT_THAT(S(scrambled), ::testing::StartsWith("Scrambled Sales: "));
    ASSERT_NE(server_.Rows(u"Sales"_s, u"dbo.Customer"_s), customers_);
    ASSERT_EQ(peer_.Requests().size(), 2u);
    EXPECT_TRUE(peer_.Requests()[1].Body.contains(Testing::AnthropicToolResult("toolu_1", scrambled)));

    // Someone marks the scrambled copy by hand.
    server_.SetValue(u"Sales"_s, u"dbo.Customer"_s, 0, u"FirstName"_s, u"Marker-Set-By-Hand"_s);
    const std::vector<Testing::Scramble::Row> marked = server_.Rows(u"Sales"_s, u"dbo.Customer"_s);
    ASSERT_EQ(marked.front()[1], Platform::RowValue(u"Marker-Set-By-Hand"_s));

    const QString closed = u"The Scramble window was closed without scrambling."_s;
    using Choices = Vantrel::App::Workspace::ConfirmationViewModel;
    struct Closer {
        const char* id;
        const char* how;
        std::function<void(Choices&)> close;  // empty: closed at once
    };
    const std::vector<Closer> closers{
        {"toolu_2", "closed at once (Escape, Cancel)", {}},
        {"toolu_3", "the name typed, then Cancel", [](Choices& c) { c.SetTyped(u"Sales"_s); }},
        {"toolu_4", "a wrong name, Scramble pressed, then Cancel",
         [](Choices& c) {
             c.SetTyped(u"Sale"_s);
             EXPECT_FALSE(c.confirm());
         }},
    };
    size_t asked = 1;
    for (const auto& [id, how, closer] : closers) {
        hub.windows.Confirm = closer;
        Ask(u"Scramble it again."_s);
        AssistantMessageViewModel* again = WaitForCard();
        ASSERT_TRUE(again) << how;
        EXPECT_EQ(again->Question(), u"Scramble Sales on "_s + server_.Address() + u'?');
        again->Run();
        ASSERT_TRUE(WaitUntil([&] { return Ended(); })) << how;
        EXPECT_FALSE(Assistant().HasError()) << S(Assistant().Error());
        ++asked;
        EXPECT_EQ(hub.windows.Confirmations.size(), asked) << how;

        // The card.
        const QStringList shown = Shown();
        ASSERT_GE(shown.size(), 2) << how;
        EXPECT_EQ(shown[shown.size() - 2], u"Action: scramble_database||"_s + closed) << how;
        // The reply sent to the model.
        const std::vector<HttpsRequest> seen = peer_.Requests();
        ASSERT_EQ(seen.size(), 2 * asked) << how;
        const std::string body = seen.back().Body.toStdString();
        EXPECT_THAT(body, HasSubstr(Testing::AnthropicToolResult(id, closed).toStdString())) << how;
        EXPECT_THAT(body, Not(HasSubstr(Testing::AnthropicToolResult(id, scrambled).toStdString()))) << how;
        // The workspace's own message line is as the scramble before left it.
        EXPECT_EQ(Workspace().Status()->Message(), scrambled) << how;
        // The database.
        EXPECT_EQ(server_.Rows(u"Sales"_s, u"dbo.Customer"_s), marked) << how;
    }
}

TEST_F(AssistantRoad, SkipWithWordsReachesTheModelAndTheDatabaseIsUntouched) {
    Answer({AnthropicAnswer(QString(), {{"toolu_1", "scramble_database", "{}"}}),
            AnthropicAnswer(u"Understood, I will wait."_s, {})});
    hub.windows.Confirm = Confirming(false, false);
    Ask(u"Scramble it."_s);
    ASSERT_TRUE(WaitForCard());
    Assistant().SetInput(u"not yet"_s);
    Assistant().SendCommand()->execute();
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }));
    const std::vector<HttpsRequest> seen = peer_.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_THAT(seen[1].Body.toStdString(), HasSubstr("The user did not run this and said: not yet"));
    EXPECT_TRUE(hub.windows.Confirmations.empty());
    EXPECT_EQ(PersonRows(), before_);
}

TEST_F(AssistantRoad, StopWhileTheCardWaitsKeepsTheTickAndGivesTheQuestionBack) {
    Answer({AnthropicAnswer(QString(), {{"toolu_1", "tick_suggested", "{}"}, {"toolu_2", "scramble_database", "{}"}}),
            AnthropicAnswer(u"Not reached."_s, {})});
    Ask(u"Scramble the personal tables."_s);
    ASSERT_TRUE(WaitForCard());
    Assistant().AskCancelCommand()->execute();
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }));
    EXPECT_EQ(Assistant().Error(), u"Stopped."_s);
    EXPECT_EQ(Assistant().Input(), u"Scramble the personal tables."_s);
    EXPECT_TRUE(person_->IsChecked());
    EXPECT_TRUE(hub.windows.Confirmations.empty());
    EXPECT_EQ(PersonRows(), before_);
    // What ran stays in the conversation, so that the next question knows.
    const QStringList shown = Shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_THAT(S(shown[1]), ::testing::StartsWith("Action: tick_suggested||Ticked dbo.Person."));
}

// Calls the model makes that end in a reply or a failure the model is told.
TEST_F(AssistantRoad, AnUnknownActionAndAFailingOneAreToldToTheModel) {
    Answer({AnthropicAnswer(QString(), {{"toolu_1", "drop_table", R"({"name":"dbo.Person"})"},
                                        {"toolu_2", "tick_table", R"({"table":"dbo.Person","ticked":1})"},
                                        {"toolu_3", "preview_table", R"({"name":"dbo.Nope"})"},
                                        {"toolu_4", "tick_table", R"({"table":)"}}),
            AnthropicAnswer(u"I see."_s, {})});
    Ask(u"Drop the person table."_s);
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }));
    const std::vector<HttpsRequest> seen = peer_.Requests();
    ASSERT_EQ(seen.size(), 2u);
    const std::string results = seen[1].Body.toStdString();
    EXPECT_THAT(results, HasSubstr("There is no action called drop_table."));
    EXPECT_THAT(results, HasSubstr("Not changed: say whether to tick the table or clear it."));
    EXPECT_THAT(results, HasSubstr("There is no table called dbo.Nope in Sales. Use list_tables to see its tables."));
    EXPECT_THAT(results, HasSubstr("The action failed: The arguments of tick_table are not JSON ("));
    const QStringList shown = Shown();
    ASSERT_EQ(shown.size(), 6);
    EXPECT_THAT(S(shown[4]), HasSubstr("|The action failed: The arguments of tick_table are not JSON ("));
    EXPECT_FALSE(person_->IsChecked());
    EXPECT_EQ(PersonRows(), before_);
}

TEST_F(AssistantRoad, AnEighthRoundOfActionsIsRefused) {
    Answer({AnthropicAnswer(QString(), {{"toolu_n", "list_tables", R"({"filter":"dbo."})"}})});
    Ask(u"List the tables until you are told to stop."_s);
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }));
    EXPECT_EQ(peer_.Requests().size(), 8u);
    EXPECT_THAT(S(Assistant().Error()), HasSubstr("8 rounds of actions without answering"));
    EXPECT_EQ(Assistant().Input(), u"List the tables until you are told to stop."_s);
}

// ---- The canary

// Every reading action, a preview, a tick and a scramble, with the
// diagnostics log on: the key only ever travels in its header, and neither
// the SQL password, a value of the table nor the seed reaches the model, the
// log, a message or a file.
TEST_F(AssistantRoad, NoSecretNorRowValueNorSeedLeavesForTheModelTheLogOrAFile) {
    const QString logs = hub.DataFile(u"logs"_s);
    // The log and the messages are watched until the test ends, however it ends.
    struct Watch {
        explicit Watch(const QString& folder) : on(Core::Diagnostics::DiagnosticLog::TurnOn(folder).has_value()) {
            previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
                const std::lock_guard lock(MessagesLock());
                Messages() << m;
            });
        }
        ~Watch() { End(); }
        void End() {
            if (!std::exchange(watching, false))
                return;
            qInstallMessageHandler(previous);
            Core::Diagnostics::DiagnosticLog::TurnOff();
        }
        bool on;
        bool watching = true;
        QtMessageHandler previous = nullptr;
    } watch(logs);
    ASSERT_TRUE(watch.on);

    Answer({AnthropicAnswer(u"Looking."_s, {{"toolu_1", "list_tables", "{}"}, {"toolu_2", "show_table", R"({"name":"Person"})"}}),
            AnthropicAnswer(QString(), {{"toolu_3", "tick_table", R"({"table":"dbo.Person","ticked":true})"},
                                        {"toolu_4", "preview_table", R"({"name":"dbo.Person"})"},
                                        {"toolu_5", "select_table", R"({"name":"dbo.Customer"})"}}),
            AnthropicAnswer(QString(), {{"toolu_6", "preview_table", R"({"name":"dbo.Customer"})"},
                                        {"toolu_7", "scramble_database", "{}"}}),
            AnthropicAnswer(u"Done."_s, {})});
    hub.windows.Confirm = Confirming(false, false);
    Ask(u"Look at the personal tables, preview them and scramble."_s);
    AssistantMessageViewModel* card = WaitForCard();
    ASSERT_TRUE(card);
    ASSERT_TRUE(Workspace().Preview());  // the user sees the cells on the Preview tab
    card->Run();
    ASSERT_TRUE(WaitUntil([&] { return Ended(); }));
    EXPECT_FALSE(Assistant().HasError()) << S(Assistant().Error());
    ASSERT_EQ(hub.windows.Confirmations.size(), 1u);
    main_.reset();
    Core::Async::WaitForIdle(std::chrono::seconds(30));
    watch.End();

    // The canaries: the key, the password, the seed, and the texts of the
    // rows before the scramble (the preview read them).
    QStringList canaries{Key, AppServer::Password, QString::number(Seed)};
    for (const auto* rows : {&before_, &customers_}) {
        for (const auto& row : *rows) {
            for (const Platform::RowValue& value : row) {
                if (const QString* text = std::get_if<QString>(&value); text && text->size() >= 6)
                    canaries << *text;
            }
        }
    }
    ASSERT_GT(canaries.size(), 100);

    const std::vector<HttpsRequest> seen = peer_.Requests();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_THAT(seen[2].Body.toStdString(), HasSubstr("rows read. The user sees them before and after on the Preview tab"));
    QStringList places;
    for (size_t i = 0; i < seen.size(); ++i) {
        QByteArray head = seen[i].Head;
        head.replace("x-api-key: " + Key.toLatin1(), "x-api-key: <the key>");
        places << u"request %1"_s.arg(i + 1) + u'\n' + QString::fromUtf8(head + seen[i].Body);
    }
    for (const QString& message : Messages())
        places << u"message\n"_s + message;
    QDirIterator files(hub.folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int logFiles = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << S(file.fileName());
        logFiles += file.fileName().startsWith(logs);
        places << file.fileName() + u'\n' + QString::fromUtf8(file.readAll());
    }
    EXPECT_GE(logFiles, 1);
    for (const QString& place : places) {
        // The list of saved scrambles keeps the seed the user chose, as it
        // keeps every setting; nothing else may.
        const bool list = place.section(u'\n', 0, 0) == hub.DataFile(u"veilwork-desktop.json"_s);
        for (const QString& canary : canaries) {
            if (!(list && canary == QString::number(Seed))) {
                EXPECT_FALSE(place.contains(canary)) << S(canary) << " in " << S(place.section(u'\n', 0, 0));
            }
        }
    }
}

}  // namespace
}  // namespace Vantrel::App::Tests
