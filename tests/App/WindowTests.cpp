// The application's windows driven as a user drives them: key gestures,
// clicks and typed text on the real main window, the database-picking
// window, the yes/no questions and the password window, against the
// standalone app-server program (and a loopback Resource Graph for Azure
// SQL). They run offscreen, and once more in a real X server under Xvfb.

#include "tests/App/AppDriver.h"

#include "Core/Async/Async.h"
#include "Core/Resources/ResourceGraphService.h"
#include "Core/VantrelPaths.h"
#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/Dialogs/FilePicker.h"
#include "Desktop/ViewModels/TextLookup.h"
#include "Veilwork/VeilworkProject.h"
#include "app/Services/ScrambleStore.h"
#include "app/Services/VeilworkServices.h"
#include "app/ViewModels/MainViewModel.h"
#include "app/ViewModels/PickDatabaseViewModel.h"
#include "app/Views/KeepCentre.h"
#include "app/Views/MainWindow.h"
#include "app/Views/VeilworkWindows.h"
#include "tests/Desktop/DesktopTestSupport.h"
#include "tests/support/fixtures/MemorySecretStore.h"
#include "tests/support/fixtures/ResourceGraphRows.h"
#include "tests/support/https-peer/HttpsPeer.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace Vantrel::Veilwork::Desktop::Tests {
namespace {

using namespace Qt::Literals::StringLiterals;

using Sql::SqlSignIn;
using Sql::SqlTarget;
using Vantrel::Desktop::ViewModels::TextLookup::TakeMisses;

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.isValid());
        qputenv("XDG_DATA_HOME", data_.path().toUtf8());
        TakeMisses();
    }
    void TearDown() override {
        driver_.reset();
        EXPECT_EQ(TakeMisses(), QStringList());
    }

    // Starts the application over the data folder as it is now.
    AppDriver& Start(AppParts parts = {}) {
        if (!parts.SignIn)
            parts.SignIn = signIn_;
        parts.Passwords = passwords_;
        parts.AssistantSecrets = std::make_shared<Testing::MemorySecretStore>();
        driver_ = std::make_unique<AppDriver>(std::move(parts));
        return *driver_;
    }
    QString DataFolder() const { return Core::VantrelPaths::AppDataFolder(); }
    QString ListFile() const { return QDir(DataFolder()).filePath(u"veilwork-desktop.json"_s); }
    void WriteSettings(const QByteArray& json) const {
        QDir().mkpath(DataFolder());
        QFile file(QDir(DataFolder()).filePath(u"desktop.json"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    ViewModels::MainViewModel& Main() { return driver_->app().Main(); }
    QString SelectedName() { return Main().Selected() ? Main().Selected()->Name() : QString(); }

    // Ctrl+N: the picking window over the main window.
    QQuickWindow* OpenPicker() {
        AppDriver::Key(driver_->Main(), Qt::Key_N, Qt::ControlModifier);
        return driver_->WaitForWindow(u"PickDatabaseWindow"_s);
    }
    // In the picking window: a server by name with the app-server's login.
    void FillServer(QQuickWindow* pick, bool typePassword = true) {
        ASSERT_TRUE(AppDriver::Click(pick, u"ServerChoice"_s));
        ASSERT_TRUE(AppDriver::Type(pick, u"ServerBox"_s, server_.Server()));
        ASSERT_TRUE(AppDriver::Click(pick, u"SqlLoginChoice"_s));
        ASSERT_TRUE(AppDriver::Type(pick, u"LoginBox"_s, AppServerProcess::Login()));
        if (typePassword) {
            ASSERT_TRUE(AppDriver::Type(pick, u"PasswordBox"_s, AppServerProcess::Password()));
        }
        if (!AppDriver::Property(pick, u"TrustBox"_s, "checked").toBool()) {
            ASSERT_TRUE(AppDriver::Click(pick, u"TrustBox"_s));
        }
    }
    // Lists the databases and clicks the row of `database`.
    void ListAndChoose(QQuickWindow* pick, const QString& database) {
        ASSERT_TRUE(AppDriver::Click(pick, u"ListButton"_s));
        ASSERT_TRUE(Eventually([&] { return AppDriver::Text(pick, u"StatusText"_s) == u"Found 3. Pick one."_s; }))
            << AppDriver::Text(pick, u"StatusText"_s).toStdString() << " / "
            << AppDriver::Text(pick, u"ErrorText"_s).toStdString();
        QQuickItem* row = AppDriver::Find(pick, u"DatabaseRow"_s, [&](QQuickItem* r) {
            return r->property("label").toString() == database;
        });
        ASSERT_TRUE(row);
        AppDriver::Click(row);
        ASSERT_TRUE(Eventually([&] { return row->property("isSelected").toBool(); }));
    }
    // Ctrl+N, then a server by name and `database` picked from its list.
    void NewScramble(const QString& database) {
        QQuickWindow* pick = OpenPicker();
        ASSERT_TRUE(pick);
        FillServer(pick);
        ListAndChoose(pick, database);
        ASSERT_TRUE(AppDriver::Click(pick, u"UseButton"_s));
        ASSERT_TRUE(driver_->WaitForMainOnly()) << AppDriver::Text(pick, u"ErrorText"_s).toStdString();
        ASSERT_TRUE(Eventually([&] { return SelectedName() == database; }));
    }

    QTemporaryDir data_;
    AppServerProcess server_;
    std::shared_ptr<Vantrel::Desktop::Tests::FakeSignInService> signIn_ =
        std::make_shared<Vantrel::Desktop::Tests::FakeSignInService>();
    std::shared_ptr<Testing::MemorySecretStore> secrets_ = std::make_shared<Testing::MemorySecretStore>();
    std::shared_ptr<Sql::SqlPasswords> passwords_ = std::make_shared<Sql::SqlPasswords>(secrets_);
    std::unique_ptr<AppDriver> driver_;
};

// ---- The road of a new scramble

TEST_F(WindowTest, ANewScrambleBySqlLoginIsListedTestedStoredAndSelected) {
    ASSERT_TRUE(server_.Ready());
    WriteSettings(R"({"diagnostics": true})");
    AppDriver& app = Start();
    EXPECT_TRUE(AppDriver::Find(app.Main(), u"EmptyState"_s));
    EXPECT_EQ(app.Main()->width(), 1280);
    EXPECT_EQ(app.Main()->height(), 800);

    QQuickWindow* pick = OpenPicker();
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->transientParent(), app.Main());
    EXPECT_EQ(pick->modality(), Qt::WindowModal);
    FillServer(pick);
    ListAndChoose(pick, u"Sales"_s);
    ASSERT_TRUE(AppDriver::Click(pick, u"UseButton"_s));
    ASSERT_TRUE(app.WaitForMainOnly());

    ASSERT_TRUE(Eventually([&] { return SelectedName() == u"Sales"_s; }));
    ASSERT_NE(Main().Current(), nullptr);
    EXPECT_EQ(AppDriver::Text(app.Main(), u"TitleText"_s), u"Sales"_s);
    EXPECT_TRUE(AppDriver::FindAll(app.Main(), u"EmptyState"_s).isEmpty());  // shown only while empty
    const QByteArray list = Read(ListFile());
    EXPECT_TRUE(list.contains("\"database\": \"Sales\"")) << list.toStdString();
    EXPECT_TRUE(list.contains("\"signIn\": \"SqlLogin\""));
    EXPECT_TRUE(list.contains("\"userName\": \"veilwork\""));
    EXPECT_TRUE(list.contains("\"trustServerCertificate\": true"));
    // Not remembered: the secret store holds nothing, and no file or log
    // under the data folder holds the password.
    EXPECT_TRUE(secrets_->Secrets().empty());
    EXPECT_EQ(AppDriver::FilesHolding(DataFolder(), AppServerProcess::Password()), QStringList());
    EXPECT_TRUE(QDir(QDir(DataFolder()).filePath(u"logs"_s)).exists());
}

TEST_F(WindowTest, EnterListsInTheServersBoxesAndUsesInTheDatabasesBox) {
    ASSERT_TRUE(server_.Ready());
    AppDriver& app = Start();
    QQuickWindow* pick = OpenPicker();
    ASSERT_TRUE(pick);
    FillServer(pick);
    AppDriver::Click(AppDriver::Find(pick, u"PasswordBox"_s));
    AppDriver::Key(pick, Qt::Key_Return);  // in the password box
    ASSERT_TRUE(Eventually([&] { return AppDriver::Text(pick, u"StatusText"_s) == u"Found 3. Pick one."_s; }));
    ASSERT_TRUE(AppDriver::Type(pick, u"DatabaseBox"_s, u"Inventory"_s));
    AppDriver::Key(pick, Qt::Key_Return);
    ASSERT_TRUE(app.WaitForMainOnly());
    EXPECT_TRUE(Eventually([&] { return SelectedName() == u"Inventory"_s; }));
}

TEST_F(WindowTest, EscapeClosesThePickerWithoutAPickAndEmptiesItsPassword) {
    ASSERT_TRUE(server_.Ready());
    AppDriver& app = Start();
    QQuickWindow* pick = OpenPicker();
    ASSERT_TRUE(pick);
    FillServer(pick);
    auto* model = qobject_cast<ViewModels::PickDatabaseViewModel*>(
        pick->property("viewModel").value<QObject*>());
    ASSERT_TRUE(model);
    QPointer<ViewModels::PickDatabaseViewModel> alive(model);
    EXPECT_EQ(model->Password(), AppServerProcess::Password());
    AppDriver::Key(pick, Qt::Key_Escape);
    ASSERT_TRUE(app.WaitForMainOnly());
    EXPECT_TRUE(!alive || alive->Password().isEmpty());
    EXPECT_TRUE(Main().IsEmpty());
    EXPECT_FALSE(QFile::exists(ListFile()));
}

TEST_F(WindowTest, AFailedTestAsksOverThePickerWhetherToUseItAnyway) {
    ASSERT_TRUE(server_.Ready());
    AppDriver& app = Start();
    QQuickWindow* pick = OpenPicker();
    ASSERT_TRUE(pick);
    FillServer(pick);
    ASSERT_TRUE(AppDriver::Click(pick, u"RememberBox"_s));
    ASSERT_TRUE(AppDriver::Type(pick, u"DatabaseBox"_s, u"Nowhere"_s));
    AppDriver::Key(pick, Qt::Key_Return);

    QQuickWindow* question = app.WaitForWindow(u"QuestionText"_s);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->transientParent(), pick);
    EXPECT_EQ(AppDriver::Text(question, u"QuestionText"_s),
              u"Vantrel could not reach Nowhere on "_s + server_.Server() + u". Use it anyway?"_s);
    const QString why = AppDriver::Text(question, u"DetailText"_s);
    EXPECT_FALSE(why.isEmpty());
    AppDriver::Key(question, Qt::Key_Return);  // Enter answers No
    ASSERT_TRUE(app.WaitForTop(pick));
    EXPECT_EQ(AppDriver::Text(pick, u"ErrorText"_s), why);

    AppDriver::Click(AppDriver::Find(pick, u"DatabaseBox"_s));
    AppDriver::Key(pick, Qt::Key_Return);  // again, from the database's box
    question = app.WaitForWindow(u"QuestionText"_s);
    ASSERT_TRUE(question);
    ASSERT_TRUE(AppDriver::Click(question, u"YesButton"_s));
    ASSERT_TRUE(app.WaitForMainOnly());
    EXPECT_TRUE(Eventually([&] { return SelectedName() == u"Nowhere"_s; }));
    // A password that never worked is not remembered, even with Remember ticked.
    EXPECT_TRUE(secrets_->Secrets().empty());
    EXPECT_EQ(AppDriver::FilesHolding(DataFolder(), AppServerProcess::Password()), QStringList());
}

// ---- The list's commands

TEST_F(WindowTest, ChangeDatabaseRemoveAndForgetWorkFromKeysAndMenus) {
    ASSERT_TRUE(server_.Ready());
    AppDriver& app = Start();
    NewScramble(u"Sales"_s);

    // Ctrl+E: the picker opens on the entry's server and sign-in.
    AppDriver::Key(app.Main(), Qt::Key_E, Qt::ControlModifier);
    QQuickWindow* pick = app.WaitForWindow(u"PickDatabaseWindow"_s);
    ASSERT_TRUE(pick);
    EXPECT_EQ(AppDriver::Text(pick, u"TitleText"_s), u"The copy to scramble, in place of Sales"_s);
    EXPECT_EQ(AppDriver::Text(pick, u"ServerBox"_s), server_.Server());
    EXPECT_EQ(AppDriver::Text(pick, u"LoginBox"_s), AppServerProcess::Login());
    EXPECT_EQ(AppDriver::Text(pick, u"PasswordBox"_s), u""_s);
    ASSERT_TRUE(AppDriver::Type(pick, u"DatabaseBox"_s, u"Reporting"_s));
    AppDriver::Key(pick, Qt::Key_Return);  // the password is found in memory
    ASSERT_TRUE(app.WaitForMainOnly()) << AppDriver::Text(pick, u"ErrorText"_s).toStdString();
    ASSERT_TRUE(Eventually([&] { return SelectedName() == u"Reporting"_s; }));
    EXPECT_EQ(Main().Scrambles().Count(), 1);
    EXPECT_FALSE(Read(ListFile()).contains("\"Sales\""));

    // A double click on the entry changes the database too.
    QQuickItem* row = AppDriver::Find(app.Main(), u"ScrambleRow"_s);
    ASSERT_TRUE(row);
    AppDriver::DoubleClick(row);
    pick = app.WaitForWindow(u"PickDatabaseWindow"_s);
    ASSERT_TRUE(pick);
    AppDriver::Key(pick, Qt::Key_Escape);
    ASSERT_TRUE(app.WaitForMainOnly());

    // Forget saved password, from the Scramble menu.
    EXPECT_TRUE(passwords_->Get(server_.Server(), AppServerProcess::Login()));
    ASSERT_TRUE(app.Menu(u"Scramble"_s, u"ForgetPasswordItem"_s));
    EXPECT_TRUE(Eventually([&] { return !passwords_->Get(server_.Server(), AppServerProcess::Login()); }));

    // Delete in the list asks, and Yes removes the entry.
    AppDriver::Click(row);
    AppDriver::Key(app.Main(), Qt::Key_Delete);
    QQuickWindow* question = app.WaitForWindow(u"QuestionText"_s);
    ASSERT_TRUE(question);
    EXPECT_EQ(AppDriver::Text(question, u"QuestionText"_s), u"Remove Reporting from the list?"_s);
    ASSERT_TRUE(AppDriver::Click(question, u"YesButton"_s));
    ASSERT_TRUE(app.WaitForMainOnly());
    EXPECT_TRUE(Eventually([&] { return Main().IsEmpty(); }));
    EXPECT_TRUE(AppDriver::Find(app.Main(), u"EmptyState"_s));
    EXPECT_EQ(Main().Current(), nullptr);
}

TEST_F(WindowTest, AProjectSavedAndOpenedAgainAsksBeforeItsServerIsUsed) {
    ASSERT_TRUE(server_.Ready());
    AppDriver& app = Start();
    NewScramble(u"Sales"_s);
    const QString project = QDir(data_.path()).filePath(u"sales"_s);  // the picker adds ".json"

    AppDriver::Key(app.Main(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(app.PickFile(project), u"Save the SQL Veilwork project file"_s);
    const QString saved = project + u".veilwork.json"_s;
    ASSERT_TRUE(Eventually([&] { return QFile::exists(saved); }))
        << Main().Error().toStdString() << " / " << Main().Message().toStdString() << " / "
        << QDir(data_.path()).entryList(QDir::Files).join(u' ').toStdString();
    EXPECT_TRUE(Eventually([&] { return Main().Message() == u"Saved the scramble to "_s + saved + u"."_s; }));
    EXPECT_EQ(AppDriver::Text(app.Main(), u"MessageText"_s), Main().Message());  // in the status bar

    // Removed, then opened from the project: its server is not in the list any more.
    AppDriver::Click(AppDriver::Find(app.Main(), u"ScrambleRow"_s));
    AppDriver::Key(app.Main(), Qt::Key_Delete);
    ASSERT_TRUE(AppDriver::Click(app.WaitForWindow(u"QuestionText"_s), u"YesButton"_s));
    ASSERT_TRUE(app.WaitForMainOnly());
    ASSERT_TRUE(Eventually([&] { return Main().IsEmpty(); }));

    AppDriver::Key(app.Main(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(app.PickFile(saved), u"Choose a SQL Veilwork project file"_s);
    QQuickWindow* question = app.WaitForWindow(u"QuestionText"_s);
    ASSERT_TRUE(question);
    EXPECT_EQ(AppDriver::Text(question, u"QuestionText"_s), u"Open Sales on "_s + server_.Server() + u"?"_s);
    AppDriver::Key(question, Qt::Key_Return);  // No is the default
    ASSERT_TRUE(app.WaitForMainOnly());
    ASSERT_TRUE(Eventually([&] { return !Main().OpenProjectCommand()->Running(); }));
    EXPECT_TRUE(Main().IsEmpty());

    AppDriver::Key(app.Main(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_FALSE(app.PickFile(saved).isEmpty());
    ASSERT_TRUE(AppDriver::Click(app.WaitForWindow(u"QuestionText"_s), u"YesButton"_s));
    EXPECT_TRUE(Eventually([&] { return SelectedName() == u"Sales"_s; }));
}

// ---- Keys, the dock and the window

TEST_F(WindowTest, TheAssistantsGestureMenuItemAndToggleShareOneState) {
    AppDriver& app = Start();
    QQuickItem* dock = AppDriver::FindAll(app.Main(), u"AssistantDock"_s).value(0);
    EXPECT_EQ(dock, nullptr);  // hidden
    AppDriver::Key(app.Main(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Main().ShowAssistant());
    ASSERT_TRUE(AppDriver::Find(app.Main(), u"AssistantDock"_s));
    QQuickItem* toggle = AppDriver::Find(app.Main(), u"AssistantToggle"_s);
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->property("checked").toBool());
    AppDriver::Click(toggle);
    EXPECT_FALSE(Main().ShowAssistant());
    ASSERT_TRUE(app.Menu(u"View"_s, u"AssistantItem"_s));
    EXPECT_TRUE(Eventually([&] { return Main().ShowAssistant(); }));
    EXPECT_TRUE(toggle->property("checked").toBool());
}

TEST_F(WindowTest, GesturesOfCommandsThatCannotRunDoNothing) {
    AppDriver& app = Start();
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_E, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                         {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier},
                                         {Qt::Key_F5, Qt::KeyboardModifiers()},
                                         {Qt::Key_P, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        AppDriver::Key(app.Main(), key, modifiers);
        QTest::qWait(50);
        EXPECT_EQ(app.Top(), app.Main()) << key;
    }
    EXPECT_EQ(app.app().Picker().Showing(), nullptr);
}

TEST_F(WindowTest, TheMenusOpenAndEveryTextIsThere) {
    AppDriver& app = Start();
    for (const QString& menu : {u"File"_s, u"Scramble"_s, u"View"_s, u"Help"_s}) {
        QQuickItem* title = nullptr;
        for (QQuickItem* item : app.Main()->contentItem()->findChildren<QQuickItem*>())
            if (item->inherits("QQuickMenuBarItem") && item->property("text").toString() == menu)
                title = item;
        if (!title)
            for (QQuickItem* item : app.Main()->findChildren<QQuickItem*>())
                if (item->inherits("QQuickMenuBarItem") && item->property("text").toString() == menu)
                    title = item;
        ASSERT_TRUE(title) << menu.toStdString();
        AppDriver::Click(title);
        QTest::qWait(50);
        AppDriver::Key(app.Main(), Qt::Key_Escape);
    }
    // The about box and the settings dialog open over the main window.
    ASSERT_TRUE(app.Menu(u"Help"_s, u"AboutItem"_s));
    QQuickWindow* about = app.WaitForWindow(u"NoteText"_s);
    ASSERT_TRUE(about);
    EXPECT_EQ(AppDriver::Text(about, u"NoteText"_s), Views::MainWindow::AboutNote());
    AppDriver::Key(about, Qt::Key_Escape);
    ASSERT_TRUE(app.WaitForMainOnly());
    ASSERT_TRUE(app.Menu(u"File"_s, u"SettingsItem"_s));
    QQuickWindow* settings = app.WaitForWindow(u"TenantBox"_s);
    ASSERT_TRUE(settings);
    AppDriver::Key(settings, Qt::Key_Escape);
    ASSERT_TRUE(app.WaitForMainOnly());
}

TEST_F(WindowTest, TheWindowClosesWhenNoScrambleRuns) {
    AppDriver& app = Start();
    EXPECT_TRUE(app.app().Window().allowClose());
    ASSERT_TRUE(app.Menu(u"File"_s, u"ExitItem"_s));
    EXPECT_TRUE(Eventually([&] { return !app.Main()->isVisible(); }));
    EXPECT_EQ(Main().Message(), QString());
}

// ---- The password window

TEST_F(WindowTest, ThePasswordWindowAnswersOkOnlyWithAPasswordAndNothingOtherwise) {
    AppDriver& app = Start();
    Views::VeilworkWindows& windows = app.app().Windows();

    // Escape, Cancel and the close box answer nothing.
    for (int way = 0; way < 3; ++way) {
        auto asked = windows.AskPasswordAsync(u"sql01"_s, u"app"_s, QString());
        QQuickWindow* prompt = app.WaitForWindow(u"PasswordWindow"_s);
        ASSERT_TRUE(prompt);
        EXPECT_FALSE(AppDriver::Find(prompt, u"PasswordBox"_s) == nullptr);
        EXPECT_TRUE(AppDriver::FindAll(prompt, u"Reason"_s).isEmpty());
        ASSERT_TRUE(AppDriver::Type(prompt, u"PasswordBox"_s, u"typed"_s));
        if (way == 0)
            AppDriver::Key(prompt, Qt::Key_Escape);
        else if (way == 1)
            AppDriver::Click(prompt, u"CancelButton"_s);
        else
            prompt->close();
        ASSERT_TRUE(Vantrel::Desktop::Tests::WaitFor(asked));
        EXPECT_EQ(Core::Async::ResultOf(asked), std::nullopt) << way;
    }

    // Enter with an empty box keeps the window open; with blanks it answers.
    auto asked = windows.AskPasswordAsync(u"sql01"_s, u"app"_s, u"SQL Server refused the password."_s);
    QQuickWindow* prompt = app.WaitForWindow(u"PasswordWindow"_s);
    ASSERT_TRUE(prompt);
    EXPECT_EQ(AppDriver::Text(prompt, u"Heading"_s), u"Password for app on sql01"_s);
    EXPECT_EQ(AppDriver::Text(prompt, u"Reason"_s), u"SQL Server refused the password."_s);
    QQuickItem* box = AppDriver::Find(prompt, u"PasswordBox"_s);
    ASSERT_TRUE(Eventually([&] { return box->hasActiveFocus(); }));
    AppDriver::Key(prompt, Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_FALSE(asked.isFinished());
    EXPECT_TRUE(box->hasActiveFocus());
    EXPECT_FALSE(AppDriver::Property(prompt, u"RememberBox"_s, "checked").toBool());
    AppDriver::Click(prompt, u"RememberBox"_s);
    ASSERT_TRUE(AppDriver::Type(prompt, u"PasswordBox"_s, u"  "_s));
    AppDriver::Key(prompt, Qt::Key_Return);
    ASSERT_TRUE(Vantrel::Desktop::Tests::WaitFor(asked));
    EXPECT_EQ(Core::Async::ResultOf(asked), (Services::SqlPasswordAnswer{u"  "_s, true}));
}

TEST_F(WindowTest, ThePasswordWindowShowsOncePerDistinctLogin) {
    AppDriver& app = Start();
    const std::vector<SqlTarget> targets = {
        SqlTarget{.Server = u"SQL01"_s, .Database = u"Sales"_s, .SignIn = SqlSignIn::SqlLogin, .UserName = u"App"_s},
        SqlTarget{.Server = u"sql01 "_s, .Database = u"Hr"_s, .SignIn = SqlSignIn::SqlLogin, .UserName = u"app"_s},
        SqlTarget{.Server = u"sql02"_s, .Database = u"Hr"_s, .SignIn = SqlSignIn::SqlLogin, .UserName = u"app"_s},
    };
    QFuture<bool> ensured = app.app().Hub().EnsurePasswordsAsync(targets, std::nullopt);
    QStringList headings;
    for (int i = 0; i < 2; ++i) {
        QQuickWindow* prompt = app.WaitForWindow(u"PasswordWindow"_s);
        ASSERT_TRUE(prompt);
        headings << AppDriver::Text(prompt, u"Heading"_s);
        ASSERT_TRUE(AppDriver::Type(prompt, u"PasswordBox"_s, u"pw"_s + QString::number(i)));
        AppDriver::Key(prompt, Qt::Key_Return);
        ASSERT_TRUE(Eventually([&] { return app.Top() != prompt; }));
    }
    ASSERT_TRUE(Vantrel::Desktop::Tests::WaitFor(ensured));
    EXPECT_TRUE(Core::Async::ResultOf(ensured));
    EXPECT_EQ(headings, (QStringList{u"Password for App on SQL01"_s, u"Password for app on sql02"_s}));
    EXPECT_EQ(app.Top(), app.Main());
    // Asked again: nothing is missing, nothing shows.
    QFuture<bool> again = app.app().Hub().EnsurePasswordsAsync(targets, std::nullopt);
    ASSERT_TRUE(Vantrel::Desktop::Tests::WaitFor(again));
    EXPECT_TRUE(Core::Async::ResultOf(again));
    EXPECT_EQ(app.Top(), app.Main());
}

// ---- Azure SQL through a loopback Resource Graph

TEST_F(WindowTest, AzureSqlDatabasesAreListedForTheSignedInAccount) {
    nlohmann::ordered_json page = {{"totalRecords", 2}, {"count", 2}, {"$skipToken", nullptr}};
    const auto row = [](const std::string& server, const std::string& database) {
        const std::string id =
            "/subscriptions/sub-1/resourceGroups/rg-data/providers/Microsoft.Sql/servers/" + server + "/databases/" + database;
        return Testing::ResourceGraphRow(id.c_str(), database.c_str(), server.c_str(),
                                         (server + ".database.windows.net").c_str());
    };
    page["data"] = {row("contoso-dev", "Orders"), row("contoso-dev", "Sales")};
    Testing::HttpsPeer graph([&](const Testing::HttpsRequest&) {
        return Testing::HttpsResponse::Json(200, QByteArray::fromStdString(page.dump()));
    });
    graph.TrustInThisProcess();
    signIn_->remembered = signIn_->signInAccount;
    AppParts parts;
    parts.ResourceGraph = [&graph](std::shared_ptr<Core::Identity::TokenCredential> credential) {
        return std::make_shared<Core::Resources::ResourceGraphService>(std::move(credential), graph.Origin());
    };
    AppDriver& app = Start(std::move(parts));
    ASSERT_TRUE(Eventually([&] { return Main().Account()->IsSignedIn(); }));

    QQuickWindow* pick = OpenPicker();
    ASSERT_TRUE(pick);
    EXPECT_TRUE(AppDriver::Property(pick, u"AzureChoice"_s, "checked").toBool());
    ASSERT_TRUE(AppDriver::Click(pick, u"ListButton"_s));
    ASSERT_TRUE(Eventually([&] { return AppDriver::Text(pick, u"StatusText"_s) == u"Found 2. Pick one."_s; }))
        << AppDriver::Text(pick, u"ErrorText"_s).toStdString();
    QStringList labels;
    for (QQuickItem* r : AppDriver::FindAll(pick, u"DatabaseRow"_s))
        labels << r->property("label").toString() + u" / "_s + r->property("detail").toString();
    labels.sort();
    EXPECT_EQ(labels, (QStringList{u"Orders / contoso-dev.database.windows.net, Data, rg-data, S0"_s,
                                   u"Sales / contoso-dev.database.windows.net, Data, rg-data, S0"_s}));
    EXPECT_EQ(graph.Requests().size(), 1u);
    EXPECT_EQ(signIn_->credentialCalls.load(), 1);
    AppDriver::Key(pick, Qt::Key_Escape);
    ASSERT_TRUE(app.WaitForMainOnly());
}

// ---- Start-up

TEST_F(WindowTest, ADamagedListIsKeptAsideAndTheWindowOpensOverAnEmptyList) {
    QDir().mkpath(DataFolder());
    QFile damaged(ListFile());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"scrambles\": [,]}");
    damaged.close();
    AppDriver& app = Start();
    EXPECT_TRUE(Main().IsEmpty());
    EXPECT_TRUE(AppDriver::Find(app.Main(), u"EmptyState"_s));
    EXPECT_EQ(Read(ListFile() + u".damaged"_s), QByteArray("{\"scrambles\": [,]}"));
}

TEST_F(WindowTest, ThePickerKeepsItsCentreAsItGrows) {
    Start();
    QQuickWindow* pick = OpenPicker();
    ASSERT_TRUE(pick);
    // It never moves above the screen's top: only a tall screen (the run
    // under Xvfb) has the room to show the move.
    if (pick->screen()->availableGeometry().height() < 960)
        GTEST_SKIP() << "The screen is too short to show the picker grow about its centre.";
    const int centre = pick->y() + pick->height() / 2;
    const int height = pick->height();
    ASSERT_TRUE(AppDriver::Click(pick, u"ServerChoice"_s));  // the server's part appears
    ASSERT_TRUE(Eventually([&] { return pick->height() > height; }));
    // An X server tells the move a little later.
    Eventually([&] { return std::abs(pick->y() + pick->height() / 2 - centre) <= 2; }, std::chrono::seconds(5));
    EXPECT_NEAR(pick->y() + pick->height() / 2, centre, 2);
    AppDriver::Key(pick, Qt::Key_Escape);
}

TEST(KeepCentreTest, HalfTheChangeInDevicePixelsRoundedHalfToEven) {
    const struct {
        double From, To, Scale;
        int Shift;
    } cases[] = {
        {100, 200, 1, 50}, {200, 100, 1, -50}, {100, 101, 1, 0},  {100, 103, 1, 2},  {100, 105, 1, 2},
        {100, 107, 1, 4},  {100, 101, 2, 1},   {100, 100, 1.5, 0}, {100, 103, 1.5, 2}, {0, 1e12, 1, 2147483647},
        {1e12, 0, 1, -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Views::KeepCentre::Shift(c.From, c.To, c.Scale), c.Shift) << c.From << " " << c.To << " " << c.Scale;
}

}  // namespace
}  // namespace Vantrel::Veilwork::Desktop::Tests
