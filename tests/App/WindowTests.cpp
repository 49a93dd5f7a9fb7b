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
#include "Desktop/Themes/Theme.h"
#include "Desktop/ViewModels/TextLookup.h"
#include "Desktop/Views/FilePicker.h"
#include "Sql/SqlService.h"
#include "Veilwork/ScramblePlanner.h"
#include "Veilwork/VeilworkProject.h"
#include "app/DatabasePicking/DatabaseWindows.h"
#include "app/DatabasePicking/PickDatabaseViewModel.h"
#include "app/Services/ScrambleStore.h"
#include "app/Services/VeilworkServices.h"
#include "app/Shell/MainViewModel.h"
#include "app/Shell/MainWindow.h"
#include "app/Workspace/WorkspaceViewModel.h"
#include "tests/App/WorkspaceFixture.h"
#include "tests/Desktop/DesktopTestSupport.h"
#include "tests/Desktop/QuickPickerDriver.h"
#include "tests/support/app-server/AppServer.h"
#include "tests/support/app-server/SalesDatabase.h"
#include "tests/support/app-server/ScrambleChecks.h"
#include "tests/support/fixtures/MemorySecretStore.h"
#include "tests/support/fixtures/ResourceGraphRows.h"
#include "tests/support/https-peer/HttpsPeer.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace Vantrel::App::Tests {
namespace {

using namespace Qt::Literals::StringLiterals;

using Desktop::ViewModels::TextLookup::TakeMisses;
using Sql::SqlSignIn;
using Sql::SqlTarget;

// Runs each test against its own temporary data folder, app-server and in-memory stores for
// secrets, so nothing carries over through them. SetUp points the application at the folder, a
// test may write files there, and Start then builds the application that the other helpers drive.
// NewScramble chains the smaller helpers: open the picker, fill in the server, list and choose,
// then use. Tests compare three views of one action: the text on screen, the view models reached
// through Main(), and the files left in the data folder. TearDown closes the application and then
// checks that no text lookup missed.
class WindowTest : public ::testing::Test {
protected:
    // The data folder must be redirected before a test writes settings or calls Start, because
    // both find their files through it. An application started earlier would work on the user's
    // real list.
    void SetUp() override {
        ASSERT_TRUE(data_.isValid());
        qputenv("XDG_DATA_HOME", data_.path().toUtf8());
        // The result is dropped on purpose: taking the misses empties the record, so TearDown
        // counts those of this test and not those left by an earlier one.
        TakeMisses();
    }
    // The application goes first, so a text missed while its windows close is still in the record
    // when it is checked. This check runs for all tests of the fixture, which makes a missing text
    // fail even a test that looks at something else.
    void TearDown() override {
        driver_.reset();
        EXPECT_EQ(TakeMisses(), QStringList());
    }

    // Starts the application over the data folder as it is now.
    AppDriver& Start(AppParts parts = {}) {
        // Only the sign-in service can be replaced by the caller. Passwords and AssistantSecrets
        // are overwritten below whatever the caller put there, so tests reach the password cache
        // through passwords_ and not through their own parts.
        if (!parts.SignIn)
            parts.SignIn = signIn_;
        parts.Passwords = passwords_;
        parts.AssistantSecrets = std::make_shared<Testing::MemorySecretStore>();
        // Meant to be called once in a test: the assignment builds the new application before it
        // destroys an old one, so a second call would have two of them over the same data folder
        // for a moment.
        driver_ = std::make_unique<AppDriver>(std::move(parts));
        return *driver_;
    }
    QString DataFolder() const { return Core::VantrelPaths::AppDataFolder(); }
    // The list of scrambles as the application stores it. Tests read it to prove what was saved,
    // check that it is absent when nothing was picked, or damage it before Start.
    QString ListFile() const { return QDir(DataFolder()).filePath(u"veilwork-desktop.json"_s); }
    // Call it before Start, which is when the application comes to life over the folder. The
    // folder does not exist yet at that point, hence the mkpath, and the file is flushed and
    // closed when the QFile goes out of scope.
    void WriteSettings(const QByteArray& json) const {
        QDir().mkpath(DataFolder());
        QFile file(QDir(DataFolder()).filePath(u"desktop.json"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    // Valid only after Start, since it dereferences driver_. It reaches past the windows into the
    // view model, for what the screen does not show directly.
    Shell::MainViewModel& Main() { return driver_->app().Main(); }
    // Gives an empty string when nothing is selected, so it can be polled inside Eventually while
    // an entry is still being added or removed.
    QString SelectedName() { return Main().Selected() ? Main().Selected()->Name() : QString(); }

    // Ctrl+N: the picking window over the main window.
    QQuickWindow* OpenPicker() {
        // The gesture goes to the main window, and the picker arrives as a window of its own that
        // has to be waited for. Callers check the pointer before use.
        AppDriver::Key(driver_->Main(), Qt::Key_N, Qt::ControlModifier);
        return driver_->WaitForWindow(u"PickDatabaseWindow"_s);
    }
    // In the picking window: a server by name with the app-server's login.
    void FillServer(QQuickWindow* pick, bool typePassword = true) {
        // The order follows the window: the server's part appears once this choice is made, and
        // the login is chosen before its boxes are typed in. A failed ASSERT here returns from the
        // helper alone, so the calling test runs on and fails at a later step.
        ASSERT_TRUE(AppDriver::Click(pick, u"ServerChoice"_s));
        ASSERT_TRUE(AppDriver::Type(pick, u"ServerBox"_s, server_.Server()));
        ASSERT_TRUE(AppDriver::Click(pick, u"SqlLoginChoice"_s));
        ASSERT_TRUE(AppDriver::Type(pick, u"LoginBox"_s, AppServerProcess::Login()));
        if (typePassword) {
            ASSERT_TRUE(AppDriver::Type(pick, u"PasswordBox"_s, AppServerProcess::Password()));
        }
        // A click toggles the box, so it is clicked only when unticked. Without the test, a picker
        // that opens with the box already ticked would end up not trusting the certificate.
        if (!AppDriver::Property(pick, u"TrustBox"_s, "checked").toBool()) {
            ASSERT_TRUE(AppDriver::Click(pick, u"TrustBox"_s));
        }
    }
    // Lists the databases and clicks the row of `database`.
    void ListAndChoose(QQuickWindow* pick, const QString& database) {
        ASSERT_TRUE(AppDriver::Click(pick, u"ListButton"_s));
        // The test server offers three databases, and the status text is compared whole, so adding
        // a database there means changing this text in several tests. On a timeout the message
        // shows both the status and the error, which tells a slow listing from a refused one.
        ASSERT_TRUE(Eventually([&] { return AppDriver::Text(pick, u"StatusText"_s) == u"Found 3. Pick one."_s; }))
            << AppDriver::Text(pick, u"StatusText"_s).toStdString() << " / "
            << AppDriver::Text(pick, u"ErrorText"_s).toStdString();
        QQuickItem* row = AppDriver::Find(pick, u"DatabaseRow"_s, [&](QQuickItem* r) {
            return r->property("label").toString() == database;
        });
        ASSERT_TRUE(row);
        // The row is clicked as an item and not by name, because all rows share the name
        // DatabaseRow and only the label tells them apart.
        AppDriver::Click(row);
        ASSERT_TRUE(Eventually([&] { return row->property("isSelected").toBool(); }));
    }
    // Ctrl+N, then a server by name and `database` picked from its list.
    void NewScramble(const QString& database) {
        QQuickWindow* pick = OpenPicker();
        ASSERT_TRUE(pick);
        // Both helpers report their own failures but cannot stop this method. After a failure in
        // one of them the click on Use still happens, and the wait for the picker to close is what
        // then ends the helper.
        FillServer(pick);
        ListAndChoose(pick, database);
        ASSERT_TRUE(AppDriver::Click(pick, u"UseButton"_s));
        ASSERT_TRUE(driver_->WaitForMainOnly()) << AppDriver::Text(pick, u"ErrorText"_s).toStdString();
        // The picker closing and the new entry being selected are waited for separately. After
        // this line a caller can rely on the selection, but the workspace may still be reading the
        // database.
        ASSERT_TRUE(Eventually([&] { return SelectedName() == database; }));
    }

    // Declared first and so destroyed last: members go in reverse order, and the folder is deleted
    // after the application and the server that may still have files or connections open.
    QTemporaryDir data_;
    AppServerProcess server_;
    // Shared with the application, so a test can set the remembered account before Start and read
    // the count of credential calls afterwards.
    std::shared_ptr<Desktop::Tests::FakeSignInService> signIn_ = std::make_shared<Desktop::Tests::FakeSignInService>();
    // Must stay above passwords_, whose initializer takes this pointer. Members are initialised in
    // the order of declaration, so swapping the two would hand over a null store.
    std::shared_ptr<Testing::MemorySecretStore> secrets_ = std::make_shared<Testing::MemorySecretStore>();
    // The same object the application uses, which lets a test ask whether a password is held in
    // memory, while secrets_ shows whether it was also stored to be remembered.
    std::shared_ptr<Sql::SqlPasswords> passwords_ = std::make_shared<Sql::SqlPasswords>(secrets_);
    // Null until Start is called and again after TearDown's reset.
    std::unique_ptr<AppDriver> driver_;
};

// ---- The road of a new scramble

TEST_F(WindowTest, ANewScrambleBySqlLoginIsListedTestedStoredAndSelected) {
    ASSERT_TRUE(server_.Ready());
    // Diagnostics are switched on so that logs are written. The search for the password further
    // down then covers real log files, and the last check of the test proves that the logs folder
    // is there to be searched.
    WriteSettings(R"({"diagnostics": true})");
    AppDriver& app = Start();
    EXPECT_TRUE(AppDriver::Find(app.Main(), u"EmptyState"_s));
    EXPECT_EQ(app.Main()->width(), 1280);
    EXPECT_EQ(app.Main()->height(), 800);

    QQuickWindow* pick = OpenPicker();
    ASSERT_TRUE(pick);
    // The picker must belong to the main window and block that window alone. Both are asked of the
    // window itself, since an offscreen run has no window manager to show the effect.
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
    // The file is compared as text, so these checks depend on its layout too: one space after the
    // colon. A change to compact JSON would fail them although the content is right.
    const QByteArray list = ReadFile(ListFile());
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

// One key has two meanings, depending on the box it is pressed in: in the server's boxes Return
// lists the databases, and in the database's box it uses the name typed there.
TEST_F(WindowTest, EnterListsInTheServersBoxesAndUsesInTheDatabasesBox) {
    ASSERT_TRUE(server_.Ready());
    AppDriver& app = Start();
    QQuickWindow* pick = OpenPicker();
    ASSERT_TRUE(pick);
    FillServer(pick);
    // The click puts the keys into the password box before Return is sent to the window, because a
    // key goes to the item that has the focus.
    AppDriver::Click(AppDriver::Find(pick, u"PasswordBox"_s));
    AppDriver::Key(pick, Qt::Key_Return);  // in the password box
    ASSERT_TRUE(Eventually([&] { return AppDriver::Text(pick, u"StatusText"_s) == u"Found 3. Pick one."_s; }));
    // The name is typed and not picked from the rows, and typing leaves the focus in this box, so
    // the Return that follows means use and not list.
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
    // The window exposes its view model as a plain QObject property. The cast fails with null if
    // the type behind it changes, and the ASSERT then stops the test before it reads the password.
    auto* model = qobject_cast<DatabasePicking::PickDatabaseViewModel*>(pick->property("viewModel").value<QObject*>());
    ASSERT_TRUE(model);
    // Closing the window may delete the model. A QPointer turns null when that happens, so the
    // check below accepts both endings: the model is gone, or it lives on with an empty password.
    QPointer<DatabasePicking::PickDatabaseViewModel> alive(model);
    // Proves that the password had reached the model. Without this, the check after Escape would
    // pass just as well if typing had never worked.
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
    // The database is not one the server has, so the login works but the test of the connection
    // fails, and Use has to ask.
    ASSERT_TRUE(AppDriver::Type(pick, u"DatabaseBox"_s, u"Nowhere"_s));
    AppDriver::Key(pick, Qt::Key_Return);

    QQuickWindow* question = app.WaitForWindow(u"QuestionText"_s);
    ASSERT_TRUE(question);
    // The question stands over the picker and not over the main window, so the picker stays open
    // behind it and keeps what was typed.
    EXPECT_EQ(question->transientParent(), pick);
    EXPECT_EQ(AppDriver::Text(question, u"QuestionText"_s),
              u"Vantrel could not reach Nowhere on "_s + server_.Server() + u". Use it anyway?"_s);
    // Kept as a copy because the question window closes with the answer. The same reason must then
    // appear as the picker's own error.
    const QString why = AppDriver::Text(question, u"DetailText"_s);
    EXPECT_FALSE(why.isEmpty());
    AppDriver::Key(question, Qt::Key_Return);  // Enter answers No
    // Answering No goes back to the picker and does not close it. Waiting for it to be the top
    // window makes sure that the next click does not arrive while the question still blocks it.
    ASSERT_TRUE(app.WaitForTop(pick));
    EXPECT_EQ(AppDriver::Text(pick, u"ErrorText"_s), why);

    AppDriver::Click(AppDriver::Find(pick, u"DatabaseBox"_s));
    AppDriver::Key(pick, Qt::Key_Return);  // again, from the database's box
    // The pointer is set anew, as this is the second question. The database's name was not typed
    // again: the box still holds Nowhere from the first try.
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
    // The same window serves two purposes. Opened by Ctrl+E its title names the entry to be
    // replaced, and the server and login are filled in from that entry.
    EXPECT_EQ(AppDriver::Text(pick, u"TitleText"_s), u"The copy to scramble, in place of Sales"_s);
    EXPECT_EQ(AppDriver::Text(pick, u"ServerBox"_s), server_.Server());
    EXPECT_EQ(AppDriver::Text(pick, u"LoginBox"_s), AppServerProcess::Login());
    // The password box stays empty although the password is held in memory. The user sees nothing
    // of it, yet Return below works without typing it again.
    EXPECT_EQ(AppDriver::Text(pick, u"PasswordBox"_s), u""_s);
    ASSERT_TRUE(AppDriver::Type(pick, u"DatabaseBox"_s, u"Reporting"_s));
    AppDriver::Key(pick, Qt::Key_Return);  // the password is found in memory
    ASSERT_TRUE(app.WaitForMainOnly()) << AppDriver::Text(pick, u"ErrorText"_s).toStdString();
    ASSERT_TRUE(Eventually([&] { return SelectedName() == u"Reporting"_s; }));
    // The entry was changed in place: still one in the list and not two, and the file no longer
    // names the old database.
    EXPECT_EQ(Main().Scrambles().Count(), 1);
    EXPECT_FALSE(ReadFile(ListFile()).contains("\"Sales\""));

    // A double click on the entry changes the database too.
    QQuickItem* row = AppDriver::Find(app.Main(), u"ScrambleRow"_s);
    ASSERT_TRUE(row);
    AppDriver::DoubleClick(row);
    pick = app.WaitForWindow(u"PickDatabaseWindow"_s);
    ASSERT_TRUE(pick);
    // Leaving with Escape keeps the entry on Reporting, which the question about removing it names
    // further down.
    AppDriver::Key(pick, Qt::Key_Escape);
    ASSERT_TRUE(app.WaitForMainOnly());

    // Forget saved password, from the Scramble menu.
    EXPECT_TRUE(passwords_->Get(server_.Server(), AppServerProcess::Login()));
    // The password must be known to be there first, otherwise its absence after the menu item
    // would prove nothing.
    ASSERT_TRUE(app.Menu(u"Scramble"_s, u"ForgetPasswordItem"_s));
    EXPECT_TRUE(Eventually([&] { return !passwords_->Get(server_.Server(), AppServerProcess::Login()); }));

    // Delete in the list asks, and Yes removes the entry.
    AppDriver::Click(row);
    // The click before this gave the list the keys. Delete means remove an entry only there, as a
    // text box would take the key for itself.
    AppDriver::Key(app.Main(), Qt::Key_Delete);
    QQuickWindow* question = app.WaitForWindow(u"QuestionText"_s);
    ASSERT_TRUE(question);
    EXPECT_EQ(AppDriver::Text(question, u"QuestionText"_s), u"Remove Reporting from the list?"_s);
    ASSERT_TRUE(AppDriver::Click(question, u"YesButton"_s));
    ASSERT_TRUE(app.WaitForMainOnly());
    EXPECT_TRUE(Eventually([&] { return Main().IsEmpty(); }));
    EXPECT_TRUE(AppDriver::Find(app.Main(), u"EmptyState"_s));
    // With the last entry gone there is no workspace either. Code that runs after a removal has to
    // expect a null Current.
    EXPECT_EQ(Main().Current(), nullptr);
}

TEST_F(WindowTest, AProjectSavedAndOpenedAgainAsksBeforeItsServerIsUsed) {
    ASSERT_TRUE(server_.Ready());
    AppDriver& app = Start();
    NewScramble(u"Sales"_s);
    const QString project = QDir(data_.path()).filePath(u"sales"_s);  // the picker adds ".json"

    AppDriver::Key(app.Main(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // PickFile answers the file picker with the path and returns the title the picker showed, so
    // one line both drives the picker and checks that it was the right one.
    EXPECT_EQ(app.PickFile(project), u"Save the SQL Veilwork project file"_s);
    // The name went in without an ending, so sales becomes sales.veilwork.json. The opening steps
    // below need the full name, because they pick a file that exists.
    const QString saved = project + u".veilwork.json"_s;
    ASSERT_TRUE(Eventually([&] { return QFile::exists(saved); }))
        << Main().Error().toStdString() << " / " << Main().Message().toStdString() << " / "
        << QDir(data_.path()).entryList(QDir::Files).join(u' ').toStdString();
    // The file can exist before the command has finished, so the message is waited for separately.
    // It names the path as written, with the ending added.
    EXPECT_TRUE(Eventually([&] { return Main().Message() == u"Saved the scramble to "_s + saved + u"."_s; }));
    EXPECT_EQ(AppDriver::Text(app.Main(), u"MessageText"_s), Main().Message());  // in the status bar

    // Removed, then opened from the project: its server is not in the list any more.
    AppDriver::Click(AppDriver::Find(app.Main(), u"ScrambleRow"_s));
    AppDriver::Key(app.Main(), Qt::Key_Delete);
    // The entry is removed so that its server is no longer in the list. That is the state in which
    // opening the project has to ask before a connection is made.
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
    // The command must have ended before Ctrl+O is pressed again, since the gesture of a command
    // that cannot run does nothing. The list is checked after that, when a late addition can no
    // longer slip past.
    ASSERT_TRUE(Eventually([&] { return !Main().OpenProjectCommand()->Running(); }));
    EXPECT_TRUE(Main().IsEmpty());

    AppDriver::Key(app.Main(), Qt::Key_O, Qt::ControlModifier);
    // A non-empty title is enough here, as the wording was checked the first time. It only proves
    // that a picker came up and was answered.
    ASSERT_FALSE(app.PickFile(saved).isEmpty());
    ASSERT_TRUE(AppDriver::Click(app.WaitForWindow(u"QuestionText"_s), u"YesButton"_s));
    EXPECT_TRUE(Eventually([&] { return SelectedName() == u"Sales"_s; }));
}

// Save as project writes the name typed into the picker's File name box:
// in a folder that already holds a project, highlighted or not, and in an
// empty one, by Save and by Enter, ".veilwork.json" added where it is
// missing; the file is a project of the scramble on show.
TEST_F(WindowTest, SaveAsProjectWritesTheNameTypedInThePicker) {
    ASSERT_TRUE(server_.Ready());
    AppDriver& app = Start();
    NewScramble(u"Sales"_s);
    const struct {
        // Serves twice: as the name of the case's own folder and as the label in failure messages,
        // so it must be unique and usable as a folder name.
        const char* name;
        bool beside;     // the folder holds another project
        bool highlight;  // ... and its row is clicked first
        // What goes into the File name box. Two cases leave the ending out, and the written field
        // then shows the full name expected: mine becomes mine.veilwork.json.
        const char* typed;
        bool enter;  // Enter in the box, else Save
        const char* written;
    } cases[] = {
        {"BesideAProjectBySave", true, false, "typed.veilwork.json", false, "typed.veilwork.json"},
        {"WithAProjectHighlightedByEnter", true, true, "typed.veilwork.json", true, "typed.veilwork.json"},
        {"WithAProjectHighlightedBySave", true, true, "mine", false, "mine.veilwork.json"},
        {"InAnEmptyFolderByEnter", false, false, "myproject", true, "myproject.veilwork.json"},
        {"InAnEmptyFolderBySave", false, false, "myproject.veilwork.json", false, "myproject.veilwork.json"},
    };
    for (const auto& c : cases) {
        // A folder for each case keeps the list of files exact: whatever one case writes cannot be
        // counted in the next.
        const QString folder = QDir(data_.path()).filePath(QString::fromUtf8(c.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString other = QDir(folder).filePath(u"Orders.veilwork.json"_s);
        // The neighbour is a real project, made from the selected entry's target, so the picker
        // has a proper row to show and to highlight.
        if (c.beside)
            Desktop::Tests::WriteBytes(
                other, Veilwork::VeilworkProject::ToJson(Main().Selected()->Scramble().Target, {}).toUtf8());

        AppDriver::Key(app.Main(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        Desktop::Tests::QuickPickerDriver picker(app.Main());
        ASSERT_TRUE(picker.Picker()) << c.name;
        ASSERT_TRUE(picker.GoTo(folder)) << c.name;
        // Clicking the row first makes the picker hold a chosen file. The name typed afterwards
        // has to win, or Orders.veilwork.json would be overwritten.
        if (c.highlight) {
            QQuickItem* row = picker.Row(u"Orders.veilwork.json"_s);
            ASSERT_TRUE(row) << c.name;
            picker.Click(row);
        }
        ASSERT_TRUE(picker.TypeName(QString::fromUtf8(c.typed))) << c.name;
        if (c.enter)
            picker.Key(Qt::Key_Return);
        else
            picker.Click(picker.AcceptButton());

        const QString written = QDir(folder).filePath(QString::fromUtf8(c.written));
        // The message holds the full path, which differs by folder, so the message left from the
        // case before cannot satisfy this wait.
        EXPECT_TRUE(Eventually([&] { return Main().Message() == u"Saved the scramble to "_s + written + u"."_s; }))
            << c.name << ": " << Main().Error().toStdString() << " / " << Main().Message().toStdString();
        QStringList files{QString::fromUtf8(c.written)};
        // Put in front because the folder is listed by name with case counted: a capital O sorts
        // before the small m of mine and the small t of typed.
        if (c.beside)
            files.prepend(u"Orders.veilwork.json"_s);
        // The whole list is compared, not just the presence of one file. It catches a second file
        // written without the ending as well as a neighbour that has disappeared.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), files) << c.name;
        const Veilwork::VeilworkProject project = Veilwork::VeilworkProject::Load(written, {});
        EXPECT_EQ(project.Target.Database, u"Sales"_s) << c.name;
        EXPECT_EQ(project.Target.Server, server_.Server()) << c.name;
        // The message can show before the command has ended and the picker has gone. Both are
        // waited for, so that the next round's gesture is taken and finds a new picker and not the
        // old one.
        ASSERT_TRUE(Eventually([&] { return !Main().SaveProjectCommand()->Running(); })) << c.name;
        ASSERT_TRUE(Eventually([&] { return app.app().Picker().Showing() == nullptr; })) << c.name;
    }
}

// ---- Keys, the dock and the window

TEST_F(WindowTest, TheAssistantsGestureMenuItemAndToggleShareOneState) {
    AppDriver& app = Start();
    // QList::value gives a null pointer for an index outside the list, so a dock that is not shown
    // reads as nullptr without a separate check for an empty list.
    QQuickItem* dock = AppDriver::FindAll(app.Main(), u"AssistantDock"_s).value(0);
    EXPECT_EQ(dock, nullptr);  // hidden
    AppDriver::Key(app.Main(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Main().ShowAssistant());
    ASSERT_TRUE(AppDriver::Find(app.Main(), u"AssistantDock"_s));
    QQuickItem* toggle = AppDriver::Find(app.Main(), u"AssistantToggle"_s);
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->property("checked").toBool());
    // Three ways in, one state: the gesture turned the dock on, this click turns it off and the
    // menu item turns it on again. The view model's flag is checked after each, and the toggle's
    // tick after the two it did not cause.
    AppDriver::Click(toggle);
    EXPECT_FALSE(Main().ShowAssistant());
    ASSERT_TRUE(app.Menu(u"View"_s, u"AssistantItem"_s));
    EXPECT_TRUE(Eventually([&] { return Main().ShowAssistant(); }));
    EXPECT_TRUE(toggle->property("checked").toBool());
}

// Without a key the assistant's question box takes no keys, and looks it; a
// click on it takes the keys away from the list of scrambles, so that a
// question typed there changes neither the selection nor the databases read.
TEST_F(WindowTest, TheQuestionBoxWithoutAKeyLooksOffAndKeysTypedThereReachNothing) {
    ASSERT_TRUE(server_.Ready());
    AppDriver& app = Start();
    NewScramble(u"Sales"_s);
    // Two entries are needed, because the stray keys pressed below could change the selection only
    // if there is another entry to move to.
    NewScramble(u"Reporting"_s);
    QQuickItem* row = AppDriver::Find(app.Main(), u"ScrambleRow"_s, [](QQuickItem* r) {
        return r->property("name").toString() == u"Sales"_s;
    });
    ASSERT_TRUE(row);
    AppDriver::PointAndClick(row);
    // The read must be finished before the keys are typed. Only then does a busy status afterwards
    // mean that a key started a new read, and not that the first one is still going.
    ASSERT_TRUE(Eventually([&] { return SelectedName() == u"Sales"_s && Main().Current() &&
                                        Main().Current()->Schema() && !Main().Current()->Status()->IsBusy(); }));
    ASSERT_TRUE(AppDriver::Find(app.Main(), u"ScrambleList"_s)->hasActiveFocus());
    // Kept to compare by address: the same workspace object at the end shows that the selection
    // did not go to the other entry and back.
    const auto* reading = Main().Current();

    AppDriver::Key(app.Main(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QQuickItem* question = AppDriver::Find(app.Main(), u"Question"_s);
    ASSERT_TRUE(question);
    EXPECT_FALSE(question->isEnabled());
    // Off: not the field colour of a box that takes keys, in both themes.
    for (const auto theme : {Desktop::Themes::ThemeVariant::Light, Desktop::Themes::ThemeVariant::Dark}) {
        // The theme is one object for the whole process. It is set back to Default after the loop,
        // or later tests in the same run would start in the dark theme.
        Desktop::Themes::Theme::Instance().SetRequestedVariant(theme);
        const QVariant colour = AppDriver::Property(app.Main(), u"QuestionFrame"_s, "color");
        ASSERT_TRUE(colour.isValid());
        EXPECT_NE(colour.value<QColor>(), Desktop::Themes::Theme::Instance().Base());
    }
    Desktop::Themes::Theme::Instance().SetRequestedVariant(Desktop::Themes::ThemeVariant::Default);

    // The box is disabled, so the click cannot give it the focus. It still has to take the keys
    // away from the list, which had them a moment ago.
    AppDriver::PointAndClick(question);
    AppDriver::TypeKeys(app.Main(), u"Which tables look personal?"_s);
    // These are the keys the list would act on: Down and Up move the selection and Delete asks to
    // remove an entry. The checks below look for each of those effects.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Delete})
        AppDriver::PressKey(app.Main(), key);
    EXPECT_EQ(SelectedName(), u"Sales"_s);
    EXPECT_EQ(Main().Current(), reading);
    EXPECT_FALSE(Main().Current()->Status()->IsBusy());
    EXPECT_EQ(app.Top(), app.Main());  // no question to remove an entry
    EXPECT_EQ(Main().Scrambles().Count(), 2);
    EXPECT_EQ(question->property("text").toString(), QString());
}

TEST_F(WindowTest, GesturesOfCommandsThatCannotRunDoNothing) {
    AppDriver& app = Start();
    // With an empty list none of these commands has anything to work on. Only the first pair
    // spells out its type; the other elements are converted to it, which is why Ctrl with Shift
    // needs no wrapper of its own.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_E, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                         {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier},
                                         {Qt::Key_F5, Qt::KeyboardModifiers()},
                                         {Qt::Key_P, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        AppDriver::Key(app.Main(), key, modifiers);
        // There is nothing to wait for when nothing should happen, so a fixed pause gives a
        // wrongly opened window the time to appear before the check.
        QTest::qWait(50);
        EXPECT_EQ(app.Top(), app.Main()) << key;
    }
    // The file picker is asked about separately, through the object that shows it. This covers
    // Ctrl+Shift+S, the one gesture of the four that would bring it up.
    EXPECT_EQ(app.app().Picker().Showing(), nullptr);
}

// Much of the checking happens in TearDown: opening the menus, the about box and the settings
// makes their texts be looked up, and a text that is missing is reported there.
TEST_F(WindowTest, TheMenusOpenAndEveryTextIsThere) {
    AppDriver& app = Start();
    for (const QString& menu : {u"File"_s, u"Scramble"_s, u"View"_s, u"Help"_s}) {
        QQuickItem* title = app.MenuTitle(menu);
        ASSERT_TRUE(title) << menu.toStdString();
        AppDriver::Click(title);
        QTest::qWait(50);
        AppDriver::Key(app.Main(), Qt::Key_Escape);
    }
    // The about box and the settings dialog open over the main window.
    ASSERT_TRUE(app.Menu(u"Help"_s, u"AboutItem"_s));
    QQuickWindow* about = app.WaitForWindow(u"NoteText"_s);
    ASSERT_TRUE(about);
    EXPECT_EQ(AppDriver::Text(about, u"NoteText"_s), Shell::MainWindow::AboutNote());
    AppDriver::Key(about, Qt::Key_Escape);
    ASSERT_TRUE(app.WaitForMainOnly());
    ASSERT_TRUE(app.Menu(u"File"_s, u"SettingsItem"_s));
    QQuickWindow* settings = app.WaitForWindow(u"TenantBox"_s);
    ASSERT_TRUE(settings);
    AppDriver::Key(settings, Qt::Key_Escape);
    ASSERT_TRUE(app.WaitForMainOnly());
}

TEST_F(WindowTest, AMenuClosedWithEscapeLeavesTheMenuBarReadyForTheNextClick) {
    AppDriver& app = Start();
    QQuickWindow* main = app.Main();
    QQuickItem* file = app.MenuTitle(u"File"_s);
    QQuickItem* help = app.MenuTitle(u"Help"_s);
    ASSERT_TRUE(file && help);
    // True while an item with this name is visible. An item of a menu stands for the whole menu,
    // so the tests below ask for one item to learn whether its menu is open.
    const auto shown = [&](const QString& item) { return !AppDriver::FindAll(main, item).isEmpty(); };

    AppDriver::PointAndClick(file);
    ASSERT_TRUE(Eventually([&] { return shown(u"NewScrambleItem"_s); }));
    AppDriver::PressKey(main, Qt::Key_Escape);
    ASSERT_TRUE(Eventually([&] { return !shown(u"NewScrambleItem"_s); }));

    // One click on Help opens it, and File no longer looks chosen.
    AppDriver::PointAndClick(help);
    EXPECT_TRUE(Eventually([&] { return shown(u"AboutItem"_s); }, std::chrono::seconds(5)));
    // Escape closed the File menu but the pointer still rested on its title. After the move to
    // Help the old title must not keep the look of a chosen one.
    EXPECT_FALSE(file->property("highlighted").toBool());
    AppDriver::PressKey(main, Qt::Key_Escape);
    ASSERT_TRUE(Eventually([&] { return !shown(u"AboutItem"_s); }));

    // Clicking an open menu's title closes it; the next click opens it again.
    AppDriver::PointAndClick(file);
    ASSERT_TRUE(Eventually([&] { return shown(u"NewScrambleItem"_s); }));
    // The press on the title and the closing of the menu must not cancel out. If the press closed
    // the menu and the click then opened it again, the menu would still be there at the wait
    // below.
    AppDriver::PointAndClick(file);
    EXPECT_TRUE(Eventually([&] { return !shown(u"NewScrambleItem"_s); }, std::chrono::seconds(5)));
    AppDriver::PointAndClick(file);
    EXPECT_TRUE(Eventually([&] { return shown(u"NewScrambleItem"_s); }, std::chrono::seconds(5)));

    AppDriver::PressKey(main, Qt::Key_Escape);
    ASSERT_TRUE(Eventually([&] { return !shown(u"NewScrambleItem"_s); }));

    // With the pointer away from the bar, no title looks chosen.
    AppDriver::PointAt(main, QPoint(main->width() / 2, main->height() / 2));
    EXPECT_TRUE(
        Eventually([&] { return !file->property("highlighted").toBool() && !help->property("highlighted").toBool(); },
                   std::chrono::seconds(5)));
}

// The menu bar from the keys, as on a desktop's own: each title shows the
// letter that opens it underlined, and Alt with that letter opens its menu,
// from a text box of the window too (which takes no letter of it); Left and
// Right open the menu beside the open one, round from the last to the first;
// Down and Return run an item.
TEST_F(WindowTest, TheMenusOpenWithAltAndTheirLetterAndLeftAndRightWalkAlongTheBar) {
    ASSERT_TRUE(server_.Ready());
    AppDriver& app = Start();
    QQuickWindow* main = app.Main();
    const QStringList menus = {u"File"_s, u"Scramble"_s, u"View"_s, u"Help"_s};
    // The titles of the menus on show, "" for none.
    const auto open = [&] {
        // Joins all the open menus, so two open at once read as "File and Scramble" and fail a
        // comparison with a single title. An empty result means that none is open.
        QStringList shown;
        for (const QString& menu : menus)
            if (QQuickItem* title = app.MenuTitle(menu);
                title && title->property("menu").value<QObject*>()->property("visible").toBool())
                shown << menu;
        return shown.join(u" and "_s);
    };
    for (const QString& menu : menus) {
        QQuickItem* title = app.MenuTitle(menu);
        ASSERT_TRUE(title) << menu.toStdString();
        // The ampersand before the first letter is how Qt marks the letter that goes with Alt. The
        // four first letters, F, S, V and H, differ, so no two menus compete for one.
        EXPECT_EQ(title->property("text").toString(), u'&' + menu);
    }

    AppDriver::PressKey(main, Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(Eventually([&] { return open() == u"File"_s; }, std::chrono::seconds(5))) << open().toStdString();
    // Starts from the open File menu. Three steps right reach Help, the fourth goes round to File
    // and the step left goes round the other way to Help, which must be open at the end for the
    // About step below.
    const std::pair<Qt::Key, QString> walk[] = {{Qt::Key_Right, u"Scramble"_s}, {Qt::Key_Right, u"View"_s},
                                                {Qt::Key_Right, u"Help"_s},     {Qt::Key_Right, u"File"_s},
                                                {Qt::Key_Left, u"Help"_s}};
    for (const auto& [key, then] : walk) {
        AppDriver::PressKey(main, key);
        EXPECT_TRUE(Eventually([&] { return open() == then; }, std::chrono::seconds(5)))
            << then.toStdString() << " is not the one open: " << open().toStdString();
    }
    // Help's one item: About.
    AppDriver::PressKey(main, Qt::Key_Down);
    // Down first puts the choice on the item, as a menu reached with Left or Right is not assumed
    // to have one chosen. Return then runs it.
    AppDriver::PressKey(main, Qt::Key_Return);
    QQuickWindow* about = app.WaitForWindow(u"NoteText"_s);
    ASSERT_TRUE(about);
    AppDriver::Key(about, Qt::Key_Escape);
    ASSERT_TRUE(app.WaitForMainOnly());
    EXPECT_EQ(open(), QString());

    NewScramble(u"Sales"_s);
    // The box has the keys and holds "per" when Alt+S is pressed. The last line of the test reads
    // it again: an s that got through would make it "pers".
    ASSERT_TRUE(AppDriver::Type(main, u"FilterBox"_s, u"per"_s));
    AppDriver::PressKey(main, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(Eventually([&] { return open() == u"Scramble"_s; }, std::chrono::seconds(5))) << open().toStdString();
    AppDriver::PressKey(main, Qt::Key_Left);
    EXPECT_TRUE(Eventually([&] { return open() == u"File"_s; }, std::chrono::seconds(5))) << open().toStdString();
    AppDriver::PressKey(main, Qt::Key_Escape);
    EXPECT_TRUE(Eventually([&] { return open().isEmpty(); }, std::chrono::seconds(5))) << open().toStdString();
    EXPECT_EQ(AppDriver::Text(main, u"FilterBox"_s), u"per"_s);
}

TEST_F(WindowTest, TheWindowClosesWhenNoScrambleRuns) {
    AppDriver& app = Start();
    EXPECT_TRUE(app.app().Window().allowClose());
    ASSERT_TRUE(app.Menu(u"File"_s, u"ExitItem"_s));
    EXPECT_TRUE(Eventually([&] { return !app.Main()->isVisible(); }));
    // Leaving without a scramble running gives no message. This is the counterpart of the next
    // test, where the same menu item has to explain itself.
    EXPECT_EQ(Main().Message(), QString());
}

// While a scramble runs, File > Exit and the window's close button leave the
// window open and say why in the status bar, every time, in each scramble of
// one run of the program (the second scramble's start takes the first one's
// result off the bar; the words must show again, not only once).
TEST_F(WindowTest, WhileAScrambleRunsExitAndTheCloseButtonLeaveTheWindowOpenAndSayWhy) {
    ASSERT_TRUE(server_.Ready());
    AppDriver& app = Start();
    QQuickWindow* main = app.Main();
    NewScramble(u"Sales"_s);
    Vantrel::App::Workspace::WorkspaceViewModel* workspace = Main().Current();
    ASSERT_NE(workspace, nullptr);
    // The tables have to be read before suggestions can be ticked, and reading a database gets a
    // longer limit than a plain change on the screen.
    ASSERT_TRUE(Eventually([&] { return !workspace->Status()->IsBusy(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(AppDriver::Click(main, u"TickSuggestedButton"_s));
    ASSERT_TRUE(Eventually(
        [&] { return AppDriver::Text(main, u"SummaryText"_s) == u"3 tables, 12 columns change."_s; }))
        << AppDriver::Text(main, u"SummaryText"_s).toStdString();

    const QString wait = u"Wait for the scramble to finish before closing."_s;
    const auto bar = [&] { return AppDriver::Text(main, u"MessageText"_s); };
    // The ASSERT sits inside a lambda and returns from that alone. If the menu item is not found
    // the round goes on, and the wait for the words in the bar may fail as well.
    const auto exitFromMenu = [&] { ASSERT_TRUE(app.Menu(u"File"_s, u"ExitItem"_s)); };
    const auto closeButton = [&] { AppDriver::PressCloseButton(main); };
    // The first scramble tries Exit first, the second the close button: each
    // way of closing is tried while the bar does not say the words yet.
    const std::vector<std::pair<std::function<void()>, std::function<void()>>> tries = {{exitFromMenu, closeButton},
                                                                                        {closeButton, exitFromMenu}};
    for (const auto& [first, then] : tries) {
        // The server holds the scramble's first write-back until released.
        ASSERT_EQ(server_.Command(u"hold UPDATE t SET"_s), u"ok"_s);
        // The button in the main window and the one in the confirmation share the name
        // ScrambleButton. The window passed to Click decides which of them is meant.
        ASSERT_TRUE(AppDriver::Click(main, u"ScrambleButton"_s));
        QQuickWindow* confirm = app.WaitForWindow(u"ScrambleWindow"_s);
        ASSERT_TRUE(confirm);
        ASSERT_TRUE(AppDriver::Type(confirm, u"TypedBox"_s, u"Sales"_s));
        ASSERT_TRUE(AppDriver::Click(confirm, u"ScrambleButton"_s));
        ASSERT_TRUE(app.WaitForMainOnly());
        ASSERT_TRUE(Eventually([&] { return Main().IsScrambling(); }));
        // Makes the next check count: the bar must not hold the words yet, so that finding them
        // afterwards shows that this try wrote them.
        EXPECT_NE(bar(), wait);

        first();
        EXPECT_TRUE(Eventually([&] { return bar() == wait; })) << bar().toStdString();
        EXPECT_TRUE(main->isVisible());
        // The words are already in the bar now, so this second try shows that another refusal
        // leaves them standing and the window open, not that they were written anew.
        then();
        EXPECT_TRUE(Eventually([&] { return bar() == wait; })) << bar().toStdString();
        EXPECT_TRUE(main->isVisible());
        EXPECT_TRUE(Main().IsScrambling());

        // The scramble waits at the server until this command. Both ways of closing must be tried
        // before it, as afterwards the scramble may end at any moment.
        ASSERT_EQ(server_.Command(u"release"_s), u"ok"_s);
        // Not busy and the result on the bar are asked for together. The next round starts another
        // scramble in the same workspace, which needs the first one over.
        ASSERT_TRUE(Eventually(
            [&] {
                return !workspace->Status()->IsBusy() &&
                       bar().startsWith(u"Scrambled Sales: 1,204 rows in 3 tables."_s);
            },
            std::chrono::seconds(120)))
            << bar().toStdString() << " / " << AppDriver::Text(main, u"WorkspaceError"_s).toStdString();
    }
    EXPECT_TRUE(main->isVisible());
}

// ---- The password window

TEST_F(WindowTest, ThePasswordWindowAnswersOkOnlyWithAPasswordAndNothingOtherwise) {
    AppDriver& app = Start();
    DatabasePicking::PasswordPrompt& windows = app.app().Prompt();

    // Escape, Cancel and the close box answer nothing.
    for (int way = 0; way < 3; ++way) {
        // The question is asked without blocking: the call returns a future and the test goes on
        // to play the user. The future finishes when the window is answered or closed.
        auto asked = windows.AskPasswordAsync(u"sql01"_s, u"app"_s, QString());
        QQuickWindow* prompt = app.WaitForWindow(u"PasswordWindow"_s);
        ASSERT_TRUE(prompt);
        EXPECT_FALSE(AppDriver::Find(prompt, u"PasswordBox"_s) == nullptr);
        // An empty reason hides its line altogether. With a reason given, as in the second half of
        // the test, the text must show as it was passed.
        EXPECT_TRUE(AppDriver::FindAll(prompt, u"Reason"_s).isEmpty());
        // A password is typed before the window is left, so that the missing answer comes from the
        // way of leaving and not from an empty box.
        ASSERT_TRUE(AppDriver::Type(prompt, u"PasswordBox"_s, u"typed"_s));
        if (way == 0)
            AppDriver::Key(prompt, Qt::Key_Escape);
        else if (way == 1)
            AppDriver::Click(prompt, u"CancelButton"_s);
        else
            prompt->close();
        ASSERT_TRUE(Desktop::Tests::WaitFor(asked));
        // Nothing is a value of its own here, std::nullopt, and differs from an empty password.
        // The way number in the message tells which of the three endings failed.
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
    // After the short pause the future must still be open and the focus still in the box: Return
    // with nothing typed is ignored, and the user can go on typing at once.
    EXPECT_FALSE(asked.isFinished());
    EXPECT_TRUE(box->hasActiveFocus());
    EXPECT_FALSE(AppDriver::Property(prompt, u"RememberBox"_s, "checked").toBool());
    AppDriver::Click(prompt, u"RememberBox"_s);
    // Two blanks are a password like any other. The answer must hold both of them, so the text may
    // not be trimmed, neither when it is tested for being empty nor when it is returned.
    ASSERT_TRUE(AppDriver::Type(prompt, u"PasswordBox"_s, u"  "_s));
    AppDriver::Key(prompt, Qt::Key_Return);
    ASSERT_TRUE(Desktop::Tests::WaitFor(asked));
    // The second field is the Remember box, which started unticked and was clicked once above,
    // hence true.
    EXPECT_EQ(Core::Async::ResultOf(asked), (Services::SqlPasswordAnswer{u"  "_s, true}));
}

TEST_F(WindowTest, ThePasswordWindowShowsOncePerDistinctLogin) {
    AppDriver& app = Start();
    // Three targets but two logins: SQL01 with App and "sql01 " with app differ only in case and a
    // trailing blank and count as one, and the database plays no part. So the loop below answers
    // two windows.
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
        // The answered window must be off the top before the next wait begins, or WaitForWindow
        // could find the same one again. The pointer is only compared and not dereferenced, as the
        // window may be gone.
        ASSERT_TRUE(Eventually([&] { return app.Top() != prompt; }));
    }
    ASSERT_TRUE(Desktop::Tests::WaitFor(ensured));
    EXPECT_TRUE(Core::Async::ResultOf(ensured));
    // The heading uses the spelling of the first target that needs the login: App on SQL01, not
    // the app on sql01 of the second.
    EXPECT_EQ(headings, (QStringList{u"Password for App on SQL01"_s, u"Password for app on sql02"_s}));
    EXPECT_EQ(app.Top(), app.Main());
    // Asked again: nothing is missing, nothing shows.
    QFuture<bool> again = app.app().Hub().EnsurePasswordsAsync(targets, std::nullopt);
    ASSERT_TRUE(Desktop::Tests::WaitFor(again));
    EXPECT_TRUE(Core::Async::ResultOf(again));
    EXPECT_EQ(app.Top(), app.Main());
}

// Forget saved password from the list's menu, then F5 (the second time with
// the menu open again): the password window comes up above the main window
// with the keys, the menu gone, and every key typed reaches its box.
TEST_F(WindowTest, AfterForgetAndReadAgainThePasswordWindowTakesEveryKeyTyped) {
    ASSERT_TRUE(server_.Ready());
    AppDriver& app = Start();
    NewScramble(u"Sales"_s);
    for (int round = 0; round < 2; ++round) {
        QQuickItem* row = AppDriver::Find(app.Main(), u"ScrambleRow"_s);
        ASSERT_TRUE(row);
        AppDriver::Click(row, Qt::RightButton);
        // The menu is looked up as a QObject because a Qt Quick popup is not an item in the visual
        // tree. Its entries are items, so the one clicked below is found the usual way.
        auto* menu = app.Main()->findChild<QObject*>(u"ListMenu"_s);
        ASSERT_TRUE(menu);
        // Qt sets opened only when the menu has finished opening, while visible is true from the
        // start. An entry clicked before that could still be moving under the pointer.
        ASSERT_TRUE(Eventually([&] { return menu->property("opened").toBool(); }));
        QQuickItem* forget = AppDriver::Find(app.Main(), u"MenuForgetPassword"_s);
        ASSERT_TRUE(forget);
        AppDriver::PointAndClick(forget);
        // Reading again must need the password for the window to come up. F5 before it is
        // forgotten would find it in memory and ask nothing.
        ASSERT_TRUE(Eventually([&] { return !passwords_->Get(server_.Server(), AppServerProcess::Login()); }));
        if (round == 1) {
            // The menu open again when F5 comes.
            AppDriver::Click(row, Qt::RightButton);
            ASSERT_TRUE(Eventually([&] { return menu->property("opened").toBool(); }));
        }
        AppDriver::PressKey(app.Main(), Qt::Key_F5);
        QQuickWindow* prompt = app.WaitForWindow(u"PasswordWindow"_s);
        ASSERT_TRUE(prompt);
        // Typed without a click or a wait for the focus, as a user would. If the window came up
        // without the keys, the first letters would go elsewhere and the box would hold a shorter
        // text.
        AppDriver::TypeKeys(prompt, AppServerProcess::Password());
        EXPECT_EQ(AppDriver::Text(prompt, u"PasswordBox"_s), AppServerProcess::Password()) << "round " << round;
        EXPECT_FALSE(menu->property("visible").toBool()) << "round " << round;
        // The answer is optional because the stacking of windows cannot be told on all platforms.
        // Where there is none the check is left out.
        if (const std::optional<bool> above = AppDriver::StandsAbove(prompt, app.Main())) {
            EXPECT_TRUE(*above) << "round " << round;
        }
        AppDriver::PressKey(prompt, Qt::Key_Return);
        ASSERT_TRUE(app.WaitForMainOnly());
        ASSERT_TRUE(Eventually([&] { return !Main().Current()->Status()->IsBusy(); }));
        EXPECT_FALSE(Main().Current()->Status()->HasError()) << Main().Current()->Status()->Error().toStdString();
    }
}

// ---- Azure SQL through a loopback Resource Graph

TEST_F(WindowTest, AzureSqlDatabasesAreListedForTheSignedInAccount) {
    // One complete page: two records of two and a null skip token, so there is nothing further to
    // fetch. The single request counted at the end depends on this.
    nlohmann::ordered_json page = {{"totalRecords", 2}, {"count", 2}, {"$skipToken", nullptr}};
    // Builds a row from a server and a database name. The strings are passed as c_str() of objects
    // that live until the end of the return statement, so ResourceGraphRow has them for the whole
    // call.
    const auto row = [](const std::string& server, const std::string& database) {
        const std::string id =
            "/subscriptions/sub-1/resourceGroups/rg-data/providers/Microsoft.Sql/servers/" + server + "/databases/" + database;
        return Testing::ResourceGraphRow(id.c_str(), database.c_str(), server.c_str(),
                                         (server + ".database.windows.net").c_str());
    };
    page["data"] = {row("contoso-dev", "Orders"), row("contoso-dev", "Sales")};
    // The handler refers to page and does not copy it, so page has to be declared before the peer.
    // Any request gets the same two rows, whatever it asks.
    Testing::HttpsPeer graph([&](const Testing::HttpsRequest&) {
        return Testing::HttpsResponse::Json(200, QByteArray::fromStdString(page.dump()));
    });
    graph.TrustInThisProcess();
    // Set before Start, so that the application finds a remembered account as it comes up and the
    // test needs no sign-in window.
    signIn_->remembered = signIn_->signInAccount;
    AppParts parts;
    // Replaces the way the service is made, sending its requests to the loopback peer's address.
    // The rest of the road, from the credential to the rows, is the application's own.
    parts.ResourceGraph = [&graph](std::shared_ptr<Core::Identity::TokenCredential> credential) {
        return std::make_shared<Core::Resources::ResourceGraphService>(std::move(credential), graph.Origin());
    };
    AppDriver& app = Start(std::move(parts));
    // Signing in from the remembered account ends some time after Start. The picker is opened only
    // then, so that listing has an account to work with.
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
    // Sorted here, so the test does not depend on the order of the rows on screen. A detail line
    // joins the server, the service's data, the resource group and the tier.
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
    // The lone comma in the array makes this invalid JSON, so the file cannot be read at all. It
    // is closed before Start, which makes sure that the bytes are on disk when the application
    // looks.
    damaged.write("{\"scrambles\": [,]}");
    damaged.close();
    AppDriver& app = Start();
    EXPECT_TRUE(Main().IsEmpty());
    EXPECT_TRUE(AppDriver::Find(app.Main(), u"EmptyState"_s));
    // The damaged file is kept beside the list with its bytes unchanged, so whatever the user had
    // in it can still be recovered by hand.
    EXPECT_EQ(ReadFile(ListFile() + u".damaged"_s), QByteArray("{\"scrambles\": [,]}"));
}

TEST_F(WindowTest, ThePickerKeepsItsCentreAsItGrows) {
    Start();
    QQuickWindow* pick = OpenPicker();
    ASSERT_TRUE(pick);
    // It never moves above the screen's top: only a tall screen (the run
    // under Xvfb) has the room to show the move.
    if (pick->screen()->availableGeometry().height() < 960)
        GTEST_SKIP() << "The screen is too short to show the picker grow about its centre.";
    // The middle line of the window: its top plus half its height. For a window at 300 that grows
    // from 400 to 500 high, the top has to move to 250 to keep the middle at 500.
    const int centre = pick->y() + pick->height() / 2;
    const int height = pick->height();
    ASSERT_TRUE(AppDriver::Click(pick, u"ServerChoice"_s));  // the server's part appears
    ASSERT_TRUE(Eventually([&] { return pick->height() > height; }));
    // An X server tells the move a little later.
    Eventually([&] { return std::abs(pick->y() + pick->height() / 2 - centre) <= 2; }, std::chrono::seconds(5));
    // The result of the wait above is not used, because this check repeats it with the numbers in
    // its message. Two pixels are allowed for halving an odd height.
    EXPECT_NEAR(pick->y() + pick->height() / 2, centre, 2);
    AppDriver::Key(pick, Qt::Key_Escape);
}

// A window opens with the keys where the user types first, and shows it:
// the picker on its source, the settings on the tenant.
TEST_F(WindowTest, WindowsOpenWithTheKeysWhereTheUserTypesFirstAndShowIt) {
    AppDriver& app = Start();
    // Finds the item once and then polls its focus. An item that is not there gives false when the
    // time is up and not a crash.
    const auto focused = [](QQuickWindow* window, const QString& name) {
        QQuickItem* item = AppDriver::Find(window, name);
        return Eventually([&] { return item && item->hasActiveFocus(); });
    };
    QQuickWindow* pick = OpenPicker();
    ASSERT_TRUE(pick);
    ASSERT_TRUE(focused(pick, u"AzureChoice"_s));
    // A Qt Quick control has visualFocus only if it shows that it got the focus in the manner of
    // the keyboard. Active focus alone would leave the user without a sign of where the keys go.
    EXPECT_TRUE(AppDriver::Property(pick, u"AzureChoice"_s, "visualFocus").toBool());
    AppDriver::PressKey(pick, Qt::Key_Escape);
    ASSERT_TRUE(app.WaitForMainOnly());

    ASSERT_TRUE(app.Menu(u"File"_s, u"SettingsItem"_s));
    QQuickWindow* settings = app.WaitForWindow(u"TenantBox"_s);
    ASSERT_TRUE(settings);
    ASSERT_TRUE(focused(settings, u"TenantBox"_s));
    // Sent to the window with no click first, so the text arrives in the tenant's box only if the
    // focus was there from the start.
    AppDriver::TypeKeys(settings, u"contoso"_s);
    EXPECT_EQ(AppDriver::Text(settings, u"TenantBox"_s), u"contoso"_s);
    AppDriver::PressKey(settings, Qt::Key_Escape);
    ASSERT_TRUE(app.WaitForMainOnly());
}

// The database-picking window takes the size its content asks for as the
// user works in it (the source switched, the sign-in changed, the databases
// listed, an error shown, back to Azure SQL), with its buttons whole inside
// it: under a window manager, which holds a window to the size limits it
// was last told, as well.
TEST_F(WindowTest, ThePickerTakesTheSizeItsContentAsksForAsTheUserWorksInIt) {
    ASSERT_TRUE(server_.Ready());
    Start();
    QQuickWindow* pick = OpenPicker();
    ASSERT_TRUE(pick);
    QStringList faults;
    QList<int> heights;
    // Collects faults and does not stop at the first, so one run reports the sizes at all the
    // steps. The wait for the asked size comes before the buttons are measured, as they move with
    // it.
    const auto check = [&](const QString& step) {
        if (!AppDriver::WaitForAskedSize(pick))
            faults << QStringLiteral("%1: asked for a height of %2 and got %3")
                          .arg(step)
                          .arg(AppDriver::AskedSize(pick).height())
                          .arg(AppDriver::ShownSize(pick).height());
        for (const QString& name : {u"UseButton"_s, u"CancelButton"_s}) {
            QQuickItem* button = AppDriver::Find(pick, name);
            // The button's own rectangle is turned into window coordinates to compare it with the
            // window's area. A button that is not found gives an empty rectangle and is reported
            // as a fault too.
            const QRectF at = button ? button->mapRectToScene(QRectF(0, 0, button->width(), button->height())) : QRectF();
            if (!button || !QRectF(0, 0, pick->width(), pick->height()).contains(at))
                faults << step + QStringLiteral(": ") + name + QStringLiteral(" is not whole inside the window");
        }
        heights << pick->height();
    };
    check(u"Azure SQL"_s);
    ASSERT_TRUE(AppDriver::Click(pick, u"ServerChoice"_s));
    check(u"SQL Server by name"_s);
    ASSERT_TRUE(AppDriver::Type(pick, u"ServerBox"_s, server_.Server()));
    ASSERT_TRUE(AppDriver::Click(pick, u"SqlLoginChoice"_s));
    check(u"a SQL login"_s);
    ASSERT_TRUE(AppDriver::Type(pick, u"LoginBox"_s, AppServerProcess::Login()));
    ASSERT_TRUE(AppDriver::Type(pick, u"PasswordBox"_s, AppServerProcess::Password()));
    ASSERT_TRUE(AppDriver::Click(pick, u"TrustBox"_s));
    ASSERT_TRUE(AppDriver::Click(pick, u"ListButton"_s));
    ASSERT_TRUE(Eventually([&] { return AppDriver::Text(pick, u"StatusText"_s) == u"Found 3. Pick one."_s; }));
    check(u"databases listed"_s);
    // The comma separates the host from the port, as SQL Server writes it. Nothing is expected to
    // answer on that port, so listing ends in the error this step needs.
    ASSERT_TRUE(AppDriver::Type(pick, u"ServerBox"_s, u"127.0.0.1,1"_s));
    ASSERT_TRUE(AppDriver::Click(pick, u"ListButton"_s));
    ASSERT_TRUE(Eventually([&] { return !AppDriver::Text(pick, u"ErrorText"_s).isEmpty(); }));
    check(u"an error"_s);
    ASSERT_TRUE(AppDriver::Click(pick, u"AzureChoice"_s));
    check(u"back to Azure SQL"_s);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // It grew with the server's part and shrank back without it.
    ASSERT_EQ(heights.size(), 6);
    EXPECT_GT(heights[1], heights[0]);
    EXPECT_GT(heights[2], heights[1]);
    EXPECT_LT(heights[5], heights[4]);
    AppDriver::Key(pick, Qt::Key_Escape);
}

// ---- The workspace's main road

// The visible items under `scope` (its visual tree, list delegates
// included) called `name`.
QList<QQuickItem*> Inside(QQuickItem* scope, const QString& name) {
    QList<QQuickItem*> found;
    // Gives an empty list for a null scope, so a caller can pass on a failed lookup. The scope
    // itself is not among the results, only what lies below it.
    QList<QQuickItem*> left = scope ? scope->childItems() : QList<QQuickItem*>();
    while (!left.isEmpty()) {
        QQuickItem* item = left.takeFirst();
        if (item->objectName() == name && item->isVisible())
            found << item;
        // Children of a hidden item are still walked but add nothing, since Qt reports an item as
        // not visible when a parent is hidden.
        left << item->childItems();
    }
    return found;
}

// The texts of the visible items under `scope`.
QStringList TextsInside(QQuickItem* scope) {
    QStringList texts;
    QList<QQuickItem*> left = scope ? scope->childItems() : QList<QQuickItem*>();
    while (!left.isEmpty()) {
        QQuickItem* item = left.takeFirst();
        if (!item->isVisible())
            continue;
        // Any item with a text property counts, so a control and the label inside it can both add
        // the same words. Use the result to ask whether a text is there, not how often.
        if (const QVariant text = item->property("text"); text.isValid() && !text.toString().isEmpty())
            texts << text.toString();
        left << item->childItems();
    }
    return texts;
}

// Opens `combo`'s list with a click and clicks the entry `label`.
bool Choose(QQuickItem* combo, const QString& label) {
    AppDriver::Click(combo);
    QQuickItem* entry = nullptr;
    Eventually([&] {
        // The list of a combo box opens in the window's overlay and not below the combo, so the
        // search covers the whole window. The empty name asks for items without an object name,
        // which the list's entries are.
        const QList<QQuickItem*> all = Inside(combo->window()->contentItem(), QString());
        // A plain label can show the same words as an entry. Having a highlighted property is what
        // marks an entry, and if several match, the last one found is taken.
        for (QQuickItem* item : all)
            if (item->property("highlighted").isValid() && item->property("text").toString() == label)
                entry = item;
        return entry != nullptr;
    });
    if (!entry)
        return false;
    AppDriver::Click(entry);
    // Clicking the entry is not the end: the choice counts when the combo shows the label as its
    // current text. False therefore means either no such entry or a click without effect.
    return Eventually([&] { return combo->property("currentText").toString() == label; });
}

TEST_F(WindowTest, TheWorkspaceReadsTicksEditsPreviewsAndScramblesWhatThePlanSaysAndNothingElse) {
    ASSERT_TRUE(server_.Ready());
    AppDriver& app = Start();
    QQuickWindow* main = app.Main();
    // Every step the workspace shows, in order.
    QStringList steps;
    // Connected before the first scramble is made, so that no step of its reading is missed. Each
    // workspace that becomes current gets its own connection, which goes away with that workspace.
    QObject::connect(&Main(), &Shell::MainViewModel::CurrentChanged, &Main(), [&] {
        if (Vantrel::App::Workspace::WorkspaceViewModel* workspace = Main().Current())
            QObject::connect(workspace->Status(), &Vantrel::App::Workspace::StatusViewModel::ProgressChanged, workspace,
                             [&, workspace] {
                                 if (!workspace->Status()->Progress().isEmpty())
                                     steps << workspace->Status()->Progress();
                             });
    });
    // Answers slow enough for the read to be seen.
    ASSERT_EQ(server_.Command(u"delay 200"_s), u"ok"_s);
    NewScramble(u"Sales"_s);
    Vantrel::App::Workspace::WorkspaceViewModel* workspace = Main().Current();
    ASSERT_NE(workspace, nullptr);
    // Looked for while the slowed answers keep the read going. Without the delay the note could
    // come and go before the first look.
    EXPECT_TRUE(Eventually([&] { return AppDriver::Text(main, u"BusyNote"_s) == u"Reading Sales"_s; }));
    ASSERT_TRUE(Eventually([&] { return !workspace->Status()->IsBusy(); }, std::chrono::seconds(60)));
    ASSERT_EQ(server_.Command(u"delay 0"_s), u"ok"_s);
    EXPECT_EQ(AppDriver::Text(main, u"WorkspaceError"_s), QString());

    // The tables with their row counts and tags.
    EXPECT_TRUE(TextsInside(AppDriver::Find(main, u"TableRow_dbo.Customer"_s)).contains(u"500 rows"_s));
    const QStringList person = TextsInside(AppDriver::Find(main, u"TableRow_dbo.Person"_s));
    EXPECT_TRUE(person.contains(u"400 rows"_s) && person.contains(u"looks personal"_s)) << person.join(u'|').toStdString();

    // Two tables ticked by hand, the third from the suggestion: one write
    // of the list file for each.
    ListFileWatch writes(ListFile());
    for (const QString& table : {u"dbo.Customer"_s, u"dbo.Orders"_s}) {
        QQuickItem* row = AppDriver::Find(main, u"TableRow_"_s + table);
        ASSERT_TRUE(row);
        // The tick boxes of all rows share one name, so the box is searched for inside its own
        // row. Exactly one is expected there.
        const QList<QQuickItem*> tick = Inside(row, u"TickBox"_s);
        ASSERT_EQ(tick.size(), 1);
        AppDriver::Click(tick.front());
    }
    ASSERT_TRUE(Eventually([&] {
        return AppDriver::Text(main, u"SuggestedText"_s) == u"dbo.Person is not ticked, and it looks personal."_s;
    })) << AppDriver::Text(main, u"SuggestedText"_s).toStdString();
    EXPECT_EQ(AppDriver::Text(main, u"TickSuggestedButton"_s), u"Tick it"_s);
    // Two ticks, two writes of the file. The count is then started afresh, so the suggestion's
    // single write can be told from these.
    EXPECT_EQ(writes.Writes(), 2);
    writes.Forget();
    ASSERT_TRUE(AppDriver::Click(main, u"TickSuggestedButton"_s));
    ASSERT_TRUE(Eventually(
        [&] { return AppDriver::Text(main, u"SummaryText"_s) == u"3 tables, 12 columns change."_s; }))
        << AppDriver::Text(main, u"SummaryText"_s).toStdString();
    EXPECT_EQ(writes.Writes(), 1);
    EXPECT_TRUE(ReadFile(ListFile()).contains("dbo.Person"));

    // On the Columns tab, Email masked keeping 6: the file written for each
    // change, the row changed in place.
    ASSERT_TRUE(AppDriver::Click(main, u"TableRow_dbo.Customer"_s));
    ASSERT_TRUE(Eventually([&] { return AppDriver::Text(main, u"TableName"_s) == u"dbo.Customer"_s; }));
    ASSERT_TRUE(AppDriver::Click(main, u"ColumnsTab"_s));
    // A QPointer, because the point is that the row survives the edits: had the list made its rows
    // again, this would be null or differ from the row found later.
    QPointer<QQuickItem> email = AppDriver::Find(main, u"ColumnRow_Email"_s);
    ASSERT_TRUE(email);
    const QList<QQuickItem*> rule = Inside(email, u"RuleBox"_s);
    ASSERT_EQ(rule.size(), 1);
    writes.Forget();
    ASSERT_TRUE(Choose(rule.front(), u"Mask"_s));
    const QList<QQuickItem*> keep = Inside(email, u"KeepBox"_s);
    ASSERT_EQ(keep.size(), 1);
    AppDriver::Click(keep.front());
    ASSERT_TRUE(Eventually([&] { return keep.front()->hasActiveFocus(); }));
    // Selects the old number so that the 6 replaces it and is not added to it. Return then commits
    // the value, which is the second write after the one for the rule.
    QTest::keyClick(main, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(main, '6');
    QTest::keyClick(main, Qt::Key_Return);
    ASSERT_TRUE(Eventually([&] { return writes.Writes() == 2; })) << writes.Writes();
    EXPECT_EQ(email.data(), AppDriver::Find(main, u"ColumnRow_Email"_s)) << "the row was made again";
    {
        // A second store reads the file from disk, so this checks what a later start of the
        // application would find and not what the running one has in memory.
        const Services::ScrambleStore stored(ListFile());
        ASSERT_EQ(stored.Scrambles().size(), 1u);
        const std::optional<Veilwork::TableScramble>* customer =
            stored.Scrambles().front().Options.Tables.Find(u"dbo.Customer"_s);
        // Two things can be missing: the table's entry, which gives a null pointer, or the value
        // in it, which gives an empty optional. Both are ruled out before the columns are read.
        ASSERT_TRUE(customer && *customer);
        const Veilwork::ColumnScramble* masked = (*customer)->Columns.Find(u"Email"_s);
        ASSERT_TRUE(masked);
        EXPECT_EQ(masked->Rule, Veilwork::ScrambleRule::Mask);
        EXPECT_EQ(masked->Keep, 6);
    }

    // Ctrl+P: 50 rows before and after, changed cells marked, NULL in italics.
    AppDriver::Key(main, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(Eventually([&] {
        return AppDriver::Text(main, u"PreviewText"_s).startsWith(u"The first 50 rows of dbo.Customer"_s);
    })) << AppDriver::Text(main, u"PreviewText"_s).toStdString();
    // Counted so that the loop cannot pass by finding nothing: with no NULL cell on show, the
    // check for italics would not run once. The flags sit on the cell, the parent of the text.
    int changed = 0, nulls = 0;
    for (QQuickItem* text : AppDriver::FindAll(main, u"CellText"_s)) {
        QQuickItem* cell = text->parentItem();
        changed += cell->property("isChanged").toBool() ? 1 : 0;
        if (cell->property("isNull").toBool()) {
            ++nulls;
            EXPECT_TRUE(text->property("font").value<QFont>().italic());
        }
    }
    EXPECT_GT(changed, 0);
    EXPECT_GT(nulls, 0);

    // The confirmation: the name typed in any case enables Scramble, and
    // Enter still cancels.
    ASSERT_TRUE(AppDriver::Click(main, u"ScrambleButton"_s));
    QQuickWindow* confirm = app.WaitForWindow(u"ScrambleWindow"_s);
    ASSERT_TRUE(confirm);
    // The name is given once in small and later in capital letters, while the database is Sales.
    // Either must enable the button.
    ASSERT_TRUE(AppDriver::Type(confirm, u"TypedBox"_s, u"sales"_s));
    EXPECT_TRUE(AppDriver::Find(confirm, u"ScrambleButton"_s)->isEnabled());
    // Enter keeps its meaning of cancel even with the button enabled, so a key pressed out of
    // habit after typing the name does not start changing data.
    AppDriver::Key(confirm, Qt::Key_Return);
    ASSERT_TRUE(app.WaitForMainOnly());
    EXPECT_FALSE(workspace->Status()->IsScrambling());

    // Scramble, backed up first, then read again.
    steps.clear();
    ASSERT_TRUE(AppDriver::Click(main, u"ScrambleButton"_s));
    confirm = app.WaitForWindow(u"ScrambleWindow"_s);
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(AppDriver::Type(confirm, u"TypedBox"_s, u"SALES"_s));
    QQuickItem* backUp = AppDriver::Find(confirm, u"BackUpBox"_s);
    ASSERT_TRUE(backUp && backUp->isEnabled());
    // Ticked only if it is not already, since a click toggles. The steps checked below need both
    // the backup and the reading afterwards.
    if (!backUp->property("checked").toBool())
        AppDriver::Click(backUp);
    QQuickItem* readAfter = AppDriver::Find(confirm, u"ReadAfterBox"_s);
    ASSERT_TRUE(readAfter);
    if (!readAfter->property("checked").toBool())
        AppDriver::Click(readAfter);
    ASSERT_TRUE(AppDriver::Click(confirm, u"ScrambleButton"_s));
    ASSERT_TRUE(app.WaitForMainOnly());
    // The result in the bar is not yet the end, because the reading afterwards follows it. Waiting
    // for not busy as well lets the steps below include that reading.
    ASSERT_TRUE(Eventually(
        [&] {
            // The main window's status bar shows the workspace's message.
            return AppDriver::Text(main, u"MessageText"_s).startsWith(u"Scrambled Sales: 1,204 rows in 3 tables."_s) &&
                   !workspace->Status()->IsBusy();
        },
        std::chrono::seconds(120)))
        << AppDriver::Text(main, u"MessageText"_s).toStdString() << " / "
        << AppDriver::Text(main, u"WorkspaceError"_s).toStdString() << " / " << steps.join(u'|').toStdString();
    ASSERT_GE(steps.size(), 4) << steps.join(u'|').toStdString();
    EXPECT_EQ(steps.front(), u"Backing up Sales"_s);
    EXPECT_TRUE(steps.contains(u"Scrambling Sales"_s)) << steps.join(u'|').toStdString();
    // indexOf gives -1 for a step that is missing, so this fails both when the database was not
    // read again and when it was read before the scramble.
    EXPECT_GT(steps.indexOf(u"Reading Sales"_s), steps.indexOf(u"Scrambling Sales"_s)) << "read again afterwards";

    // At the server: what the plan changes, changed; everything else byte
    // for byte as it was.
    auto passwords = std::make_shared<Sql::SqlPasswords>(std::make_shared<Testing::MemorySecretStore>());
    // A store apart from the application's, with the password set directly. The check at the
    // server then does not depend on what the application kept or forgot.
    passwords->Set(server_.Server(), AppServerProcess::Login(), AppServerProcess::Password(), false);
    Sql::SqlService sql(nullptr, passwords);
    const SqlTarget sales = workspace->Scramble().Target;
    // Works out which columns should have changed from the schema and the options in the
    // workspace, using the application's own planner. The check compares the data with the plan
    // and not with a list written here.
    const auto planned = Testing::Scramble::ChangedColumns(Veilwork::ScramblePlanner::Plan(
        sql.ReadSchema(sales, {}), workspace->Scramble().Options, Platform::DateTime(2026, 5, 1)));
    // Makes sure that the column edited above is part of the plan. An empty plan would otherwise
    // let a scramble that changed nothing pass.
    EXPECT_TRUE(planned.at(u"dbo.Customer"_s).contains(u"Email"_s));
    const auto connection = sql.Open(sales, {});
    for (const Testing::Scramble::TableSpec& spec : Testing::Scramble::Sales::Database().Tables) {
        const auto found = planned.find(spec.FullName);
        // A table that is not in the plan gets an empty set, so all of its columns must be as they
        // were. Going through the whole known database, and not just the plan, is what catches a
        // change in the wrong place.
        Testing::Scramble::ExpectOnlyChanged(spec, Testing::Scramble::ReadRows(*connection, spec),
                                             found == planned.end() ? QSet<QString>() : found->second);
    }
    // The server itself reports the backup, which shows that the ticked box led to a real one and
    // not just to a step on the screen.
    EXPECT_TRUE(server_.Command(u"backups"_s).startsWith(u"Sales\t"_s));
    EXPECT_EQ(AppDriver::FilesHolding(DataFolder(), AppServerProcess::Password()), QStringList());
}

}  // namespace
}  // namespace Vantrel::App::Tests
