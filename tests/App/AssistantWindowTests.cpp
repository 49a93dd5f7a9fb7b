// The assistant in the real main window, driven as a user drives it: a
// scramble picked in the list and read from the app-server program, the
// dock opened with Ctrl+Shift+A, a question typed and sent with Ctrl+Enter,
// the approval card's Run, the Scramble window's name typed and confirmed;
// the loopback HTTPS peer plays the model. They run offscreen, and once more
// in a real X server under Xvfb.

#include "tests/App/AppDriver.h"
#include "tests/App/AppFakes.h"

#include "Assistant/AssistantSecrets.h"
#include "Assistant/AssistantService.h"
#include "Desktop/Assistant/ViewModels/AssistantViewModel.h"
#include "Desktop/ViewModels/TextLookup.h"
#include "app/Services/ScrambleStore.h"
#include "app/Services/VeilworkServices.h"
#include "app/Shell/MainViewModel.h"
#include "app/Workspace/ScrambleTableViewModel.h"
#include "app/Workspace/WorkspaceViewModel.h"
#include "tests/Desktop/DesktopTestSupport.h"
#include "tests/support/app-server/SalesDatabase.h"
#include "tests/support/fixtures/MemorySecretStore.h"
#include "tests/support/https-peer/HttpsPeer.h"
#include "tests/support/https-peer/ProviderStreams.h"

#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Vantrel::App::Tests {
namespace {

using namespace Qt::Literals::StringLiterals;
using Desktop::ViewModels::TextLookup::TakeMisses;
using Testing::AnthropicAnswer;
using ::testing::HasSubstr;
using Testing::HttpsRequest;
using ::testing::Not;

const QString WindowKey = u"sk-ant-WINDOW-CANARY-KEY-7310"_s;

// Whether `item` stands in the assistant's dock.
bool InDock(const QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (item->objectName() == u"AssistantDock"_s)
            return true;
    return false;
}

class AssistantWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.isValid());
        ASSERT_TRUE(server_.Ready());
        qputenv("XDG_DATA_HOME", data_.path().toUtf8());
        TakeMisses();
        model_.TrustInThisProcess();
        passwords_->Set(server_.Server(), AppServerProcess::Login(), AppServerProcess::Password(), false);
        keys_->Set(Assistant::AssistantSecrets::Key(Assistant::AssistantProvider::Anthropic), WindowKey);
        AppParts parts;
        parts.SignIn = std::make_shared<Desktop::Tests::FakeSignInService>();
        parts.Passwords = passwords_;
        parts.AssistantSecrets = keys_;
        driver_ = std::make_unique<AppDriver>(std::move(parts));

        App& app = driver_->app();
        app.Hub().Assistant->Settings.Save({Assistant::AssistantProvider::Anthropic, model_.Origin(), u"model-w"_s});
        Main().Assistant()->Refresh();
        app.Store().Save({.Target = {.Server = server_.Server(),
                                     .Database = u"Sales"_s,
                                     .SignIn = Sql::SqlSignIn::SqlLogin,
                                     .TrustServerCertificate = true,
                                     .UserName = AppServerProcess::Login()},
                          .Options = Testing::Scramble::Sales::Options(false)});
        Main().LoadScrambles();
    }
    void TearDown() override {
        driver_.reset();
        EXPECT_EQ(TakeMisses(), QStringList());
    }

    Shell::MainViewModel& Main() { return driver_->app().Main(); }
    QQuickWindow* Window() { return driver_->Main(); }
    // The item of the dock called `name`, once it shows.
    QQuickItem* Dock(const QString& name) { return AppDriver::Find(Window(), name, InDock); }
    bool Ended() {
        const auto& assistant = *Main().Assistant();
        return !assistant.IsBusy() && !assistant.AskCommand()->Running();
    }

    // Clicks Sales in the list and waits for its tables.
    void OpenSales() {
        QQuickItem* row = AppDriver::Find(Window(), u"ScrambleRow"_s);
        ASSERT_TRUE(row);
        AppDriver::Click(row);
        ASSERT_TRUE(Eventually([&] { return Main().Current() && Main().Current()->Schema(); }));
        ASSERT_FALSE(Main().Current()->Status()->HasError()) << S(Main().Current()->Status()->Error());
    }
    // Ctrl+Shift+A, the question typed into the dock's box, Ctrl+Enter.
    void Ask(const QString& question) {
        if (!Main().ShowAssistant())
            AppDriver::Key(Window(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(Dock(u"Question"_s));
        ASSERT_TRUE(AppDriver::Type(Window(), u"Question"_s, question));
        AppDriver::Key(Window(), Qt::Key_Return, Qt::ControlModifier);
    }
    Workspace::ScrambleTableViewModel* Row(const QString& name) {
        for (Workspace::ScrambleTableViewModel* row : Main().Current()->TableList()->Tables())
            if (row->Name() == name)
                return row;
        return nullptr;
    }

    QTemporaryDir data_;
    AppServerProcess server_;
    Testing::HttpsPeer model_;
    std::shared_ptr<Testing::MemorySecretStore> keys_ = std::make_shared<Testing::MemorySecretStore>();
    std::shared_ptr<Sql::SqlPasswords> passwords_ =
        std::make_shared<Sql::SqlPasswords>(std::make_shared<Testing::MemorySecretStore>());
    std::unique_ptr<AppDriver> driver_;
};

// The road: "Scramble the personal tables." ticks what looks personal
// without asking, waits on the card for the scramble, and after Run and the
// Scramble window the summary goes back and the answer comes.
TEST_F(AssistantWindowTest, AskingToScrambleThePersonalTablesTicksThemAndScramblesAfterRunAndTheWindow) {
    model_.SetHandler(Testing::StreamsInTurn(
        {AnthropicAnswer(u"Ticking what looks personal."_s, {{"toolu_1", "tick_suggested", "{}"}}),
         AnthropicAnswer(QString(), {{"toolu_2", "scramble_database", "{}"}}),
         AnthropicAnswer(u"Done: dbo.Person holds fake values now."_s, {})}));
    OpenSales();
    ASSERT_FALSE(Row(u"dbo.Person"_s)->IsChecked());
    Ask(u"Scramble the personal tables."_s);

    QQuickItem* run = Dock(u"RunButton"_s);
    ASSERT_TRUE(run);
    EXPECT_EQ(AppDriver::Text(Window(), u"DecisionQuestion"_s), u"Scramble Sales on "_s + server_.Server() + u'?');
    EXPECT_TRUE(Dock(u"SkipButton"_s));
    EXPECT_TRUE(Row(u"dbo.Person"_s)->IsChecked());
    std::vector<HttpsRequest> seen = model_.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Header("x-api-key"), WindowKey.toLatin1());
    EXPECT_THAT(seen[0].Body.toStdString(), HasSubstr("CONTEXT"));
    EXPECT_THAT(seen[0].Body.toStdString(), HasSubstr("\"name\":\"scramble_database\""));
    EXPECT_THAT(seen[0].Body.toStdString(), HasSubstr("dbo.Person: 400 rows now, not ticked, looks personal"));
    EXPECT_THAT(seen[1].Body.toStdString(), HasSubstr("Ticked dbo.Person. Plan: 3 tables, 12 columns change."));
    EXPECT_EQ(driver_->Top(), Window());  // no window yet: nothing runs while the card waits

    AppDriver::Click(run);
    QQuickWindow* confirm = driver_->WaitForWindow(u"ScrambleWindow"_s);
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(AppDriver::Type(confirm, u"TypedBox"_s, u"Sales"_s));
    ASSERT_TRUE(AppDriver::Click(confirm, u"ScrambleButton"_s));
    ASSERT_TRUE(driver_->WaitForMainOnly());
    ASSERT_TRUE(Eventually([&] { return Ended(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(Main().Assistant()->HasError()) << S(Main().Assistant()->Error());

    seen = model_.Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_THAT(seen[2].Body.toStdString(), HasSubstr("Scrambled Sales: 1,204 rows in 3 tables"));
    for (const HttpsRequest& request : seen)
        EXPECT_THAT(request.Body.toStdString(), Not(HasSubstr("CANARY")));
    EXPECT_EQ(AppDriver::FindAll(Window(), u"QuestionMessage"_s).size(), 1);
    EXPECT_EQ(AppDriver::FindAll(Window(), u"ActionMessage"_s).size(), 2);
    EXPECT_EQ(AppDriver::FindAll(Window(), u"AnswerMessage"_s).size(), 1);
    // The keyboard is back in the question box for the next question.
    EXPECT_TRUE(Eventually([&] {
        const QQuickItem* focus = Window()->activeFocusItem();
        return focus && InDock(focus) &&
               (focus->objectName() == u"Question"_s ||
                (focus->parentItem() && focus->parentItem()->objectName() == u"Question"_s));
    }));
    EXPECT_EQ(AppDriver::FilesHolding(data_.path(), WindowKey), QStringList());
    EXPECT_EQ(AppDriver::FilesHolding(data_.path(), AppServerProcess::Password()), QStringList());
}

// Twice in one run, as the user did it: a scramble of the user's own, a
// value set by hand in the scrambled copy, then the assistant's scramble
// with Run pressed on the card and the Scramble window closed by Escape, by
// Cancel, and by a wrong name (Scramble pressed in vain) then Cancel. Each
// card and each reply the model gets say the window was closed, not the
// summary of the scramble before, which the status bar still shows; and the
// value set by hand stays at the server.
TEST_F(AssistantWindowTest, AScrambleWhoseWindowIsClosedAfterARealOneSaysSoAndWritesNothing) {
    model_.SetHandler(Testing::StreamsInTurn({AnthropicAnswer(QString(), {{"toolu_1", "scramble_database", "{}"}}),
                                              AnthropicAnswer(u"The window was closed."_s, {}),
                                              AnthropicAnswer(QString(), {{"toolu_2", "scramble_database", "{}"}}),
                                              AnthropicAnswer(u"The window was closed."_s, {}),
                                              AnthropicAnswer(QString(), {{"toolu_3", "scramble_database", "{}"}}),
                                              AnthropicAnswer(u"The window was closed."_s, {})}));
    OpenSales();
    QQuickWindow* main = Window();
    Workspace::WorkspaceViewModel* workspace = Main().Current();

    // The user's own scramble, from the workspace's Scramble button.
    ASSERT_TRUE(AppDriver::Click(main, u"ScrambleButton"_s));
    QQuickWindow* confirm = driver_->WaitForWindow(u"ScrambleWindow"_s);
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(AppDriver::Type(confirm, u"TypedBox"_s, u"Sales"_s));
    ASSERT_TRUE(AppDriver::Click(confirm, u"ScrambleButton"_s));
    ASSERT_TRUE(driver_->WaitForMainOnly());
    ASSERT_TRUE(Eventually(
        [&] {
            return AppDriver::Text(main, u"MessageText"_s).startsWith(u"Scrambled Sales: "_s) &&
                   !workspace->Status()->IsBusy();
        },
        std::chrono::seconds(120)))
        << S(AppDriver::Text(main, u"MessageText"_s)) << " / " << S(workspace->Status()->Error());
    const QString scrambled = workspace->Status()->Message();
    const QString statusBar = AppDriver::Text(main, u"MessageText"_s);

    // Someone marks the scrambled copy by hand.
    ASSERT_EQ(server_.Command(u"set Sales dbo.Customer 0 FirstName Marker-Set-By-Hand"_s), u"ok"_s);
    const QStringList marked = server_.Lines(u"rows Sales dbo.Customer"_s);
    ASSERT_EQ(marked.size(), 500) << S(marked.value(0));
    ASSERT_EQ(marked.front().section(u'\t', 1, 1), u"Marker-Set-By-Hand"_s);

    const QString closed = u"The Scramble window was closed without scrambling."_s;
    enum class Close { Escape, Cancel, WrongNameThenCancel };
    struct Case {
        const char* id;
        const char* how;
        Close close;
    };
    const std::vector<Case> cases{{"toolu_1", "Escape", Close::Escape},
                                  {"toolu_2", "Cancel", Close::Cancel},
                                  {"toolu_3", "a wrong name, then Cancel", Close::WrongNameThenCancel}};
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Ask(u"Scramble Sales again."_s);
        QQuickItem* run = Dock(u"RunButton"_s);
        ASSERT_TRUE(run) << c.how;
        AppDriver::Click(run);
        QQuickWindow* window = driver_->WaitForWindow(u"ScrambleWindow"_s);
        ASSERT_TRUE(window) << c.how;
        switch (c.close) {
        case Close::Escape: AppDriver::Key(window, Qt::Key_Escape); break;
        case Close::Cancel: ASSERT_TRUE(AppDriver::Click(window, u"CancelButton"_s)); break;
        case Close::WrongNameThenCancel: {
            ASSERT_TRUE(AppDriver::Type(window, u"TypedBox"_s, u"Sale"_s));
            QQuickItem* scramble = AppDriver::Find(window, u"ScrambleButton"_s);
            ASSERT_TRUE(scramble);
            EXPECT_FALSE(scramble->isEnabled());
            AppDriver::Click(scramble);
            QTest::qWait(200);
            EXPECT_EQ(driver_->Top(), window);  // still open
            ASSERT_TRUE(AppDriver::Click(window, u"CancelButton"_s));
            break;
        }
        }
        ASSERT_TRUE(driver_->WaitForMainOnly()) << c.how;
        ASSERT_TRUE(Eventually([&] { return Ended(); })) << c.how;
        EXPECT_FALSE(Main().Assistant()->HasError()) << S(Main().Assistant()->Error());

        // The card: its result, on screen and in the conversation.
        QStringList results;
        Main().Assistant()->Messages()->ForEach([&results](const Desktop::ViewModels::AssistantMessageViewModel* m) {
            if (m->IsAction())
                results << m->Result();
        });
        EXPECT_EQ(results, QStringList(qsizetype(i + 1), closed)) << c.how;
        bool onScreen = false;
        for (QQuickItem* text : AppDriver::FindAll(main, u"ResultText"_s)) {
            const QString shown = text->property("text").toString();
            onScreen = onScreen || shown == closed;
            EXPECT_FALSE(shown.startsWith(u"Scrambled"_s)) << S(shown);
        }
        EXPECT_TRUE(onScreen) << c.how;
        // The reply sent to the model.
        const std::vector<HttpsRequest> seen = model_.Requests();
        ASSERT_EQ(seen.size(), 2 * (i + 1)) << c.how;
        const std::string body = seen.back().Body.toStdString();
        EXPECT_THAT(body, HasSubstr(Testing::AnthropicToolResult(c.id, closed).toStdString())) << c.how;
        EXPECT_THAT(body, Not(HasSubstr("Scrambled Sales"))) << c.how;
        // The status bar still shows the scramble before.
        EXPECT_EQ(AppDriver::Text(main, u"MessageText"_s), statusBar) << c.how;
        EXPECT_EQ(workspace->Status()->Message(), scrambled) << c.how;
        // The database at the server: the value set by hand stays.
        EXPECT_EQ(server_.Lines(u"rows Sales dbo.Customer"_s), marked) << c.how;
    }
}

// Skip with words: the words reach the model, no Scramble window opens.
TEST_F(AssistantWindowTest, WordsTypedWhileTheCardWaitsSkipTheScramble) {
    model_.SetHandler(Testing::StreamsInTurn({AnthropicAnswer(QString(), {{"toolu_1", "scramble_database", "{}"}}),
                                              AnthropicAnswer(u"I will wait."_s, {})}));
    OpenSales();
    Ask(u"Scramble it."_s);
    ASSERT_TRUE(Dock(u"RunButton"_s));
    ASSERT_TRUE(AppDriver::Type(Window(), u"Question"_s, u"not yet"_s));
    AppDriver::Key(Window(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(Eventually([&] { return Ended(); }));
    const std::vector<HttpsRequest> seen = model_.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_THAT(seen[1].Body.toStdString(), HasSubstr("The user did not run this and said: not yet"));
    EXPECT_EQ(driver_->Top(), Window());
    EXPECT_EQ(AppDriver::Text(Window(), u"NoteText"_s), u"Skipped. You said: not yet"_s);
}

// Stop while the card waits: "Stopped.", the question back in the box, the
// tick that ran kept.
TEST_F(AssistantWindowTest, StopWhileTheCardWaitsKeepsTheTick) {
    model_.SetHandler(Testing::StreamsInTurn(
        {AnthropicAnswer(QString(), {{"toolu_1", "tick_suggested", "{}"}, {"toolu_2", "scramble_database", "{}"}})}));
    OpenSales();
    Ask(u"Scramble the personal tables."_s);
    ASSERT_TRUE(Dock(u"RunButton"_s));
    QQuickItem* stop = Dock(u"StopButton"_s);
    ASSERT_TRUE(stop);
    AppDriver::Click(stop);
    ASSERT_TRUE(Eventually([&] { return Ended(); }));
    QQuickItem* error = Dock(u"ErrorText"_s);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->property("text").toString(), u"Stopped."_s);
    EXPECT_EQ(Main().Assistant()->Error(), u"Stopped."_s);
    EXPECT_EQ(Main().Assistant()->Input(), u"Scramble the personal tables."_s);
    EXPECT_TRUE(Row(u"dbo.Person"_s)->IsChecked());
    EXPECT_EQ(AppDriver::FindAll(Window(), u"ActionMessage"_s).size(), 1);
    EXPECT_EQ(driver_->Top(), Window());
}

// The panel pops out into a window of its own beside the main window, not
// modal, and its Dock button brings it back with the conversation.
TEST_F(AssistantWindowTest, ThePanelPopsOutIntoAWindowOfItsOwnAndDocksBack) {
    model_.SetHandler(Testing::StreamsInTurn({AnthropicAnswer(u"Hello from a window of its own."_s, {})}));
    AppDriver::Key(Window(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QQuickItem* popOut = Dock(u"PopOutButton"_s);
    ASSERT_TRUE(popOut);
    AppDriver::Click(popOut);
    QQuickWindow* own = driver_->WaitForWindow(u"AssistantWindow"_s);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->transientParent(), Window());
    EXPECT_EQ(own->modality(), Qt::NonModal);
    // The window manager is told its owner, so it keeps it above the main
    // window when the user clicks there.
    EXPECT_EQ(AppDriver::OwnerOnDisplay(own), Window()->winId());
    AppDriver::PointAndClick(AppDriver::Find(Window(), u"ListHeader"_s));
    if (AppDriver::StandsAbove(own, Window()).has_value()) {
        ASSERT_TRUE(Eventually([&] { return Window()->isActive(); }));
        EXPECT_TRUE(*AppDriver::StandsAbove(own, Window()));
    }
    // Back into the assistant's window, where the user goes on typing.
    AppDriver::PointAndClick(AppDriver::Find(own, u"Question"_s));
    ASSERT_TRUE(Eventually([&] { return own->isActive(); }));
    EXPECT_TRUE(AppDriver::FindAll(Window(), u"Question"_s).isEmpty());  // the dock gives its room back

    ASSERT_TRUE(AppDriver::Type(own, u"Question"_s, u"Hello?"_s));
    AppDriver::Key(own, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(Eventually([&] { return Ended(); }));
    EXPECT_EQ(AppDriver::FindAll(own, u"AnswerMessage"_s).size(), 1);

    ASSERT_TRUE(AppDriver::Click(own, u"DockButton"_s));
    ASSERT_TRUE(driver_->WaitForMainOnly());
    EXPECT_TRUE(Dock(u"Question"_s));
    EXPECT_EQ(AppDriver::FindAll(Window(), u"AnswerMessage"_s).size(), 1);
}

}  // namespace
}  // namespace Vantrel::App::Tests
