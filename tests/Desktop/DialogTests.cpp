// The dialog host and the layer's windows: owners, modality and placing,
// Enter and Escape, and what each window's parts show and do.

#include "DesktopTestSupport.h"

#include "Core/Async/Async.h"
#include "Core/VantrelLinks.h"
#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/Dialogs/KeepCentre.h"
#include "Desktop/Settings/SettingsFile.h"
#include "Desktop/Settings/SettingsStore.h"
#include "Desktop/Shell/Launcher.h"
#include "Desktop/Views/DialogService.h"
#include "Desktop/Views/Windows.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace Vantrel::Desktop::Tests {
namespace {

using Dialogs::DialogHost;
using Dialogs::DialogSession;
using Views::DialogService;

// Gives each test its own engine, dialog host and visible main window, and catches the links that
// windows open in opened_ instead of passing them to the system. Tests open a dialog through host_
// or a DialogService, act on its parts by object name, and read the outcome from the session's
// future.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        main_ = MakeWindow(*engine_);
        // With the default 900 by 600 window this puts the centre at (550, 380), the point the
        // centring checks compare against.
        main_->setPosition(100, 80);
        host_.SetMainWindow(main_);
        Shell::Launcher::SetOpener([this](const QUrl& url) {
            opened_ << url;
            return true;
        });
    }
    void TearDown() override {
        // The opener holds this fixture's address and is set through a static call, so it has to
        // be taken out before the fixture goes.
        Shell::Launcher::SetOpener({});
        // A test may end with dialogs still open, for example after a failed ASSERT. They are
        // closed here so that they do not count in the next test's OpenWindows.
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window != main_)
                window->close();
        QCoreApplication::processEvents();
        // MakeWindow left ownership with C++, so the fixture deletes the window. engine_ is a
        // member and is still alive at this point.
        delete main_;
    }

    // Searches the whole object tree under the window by objectName and gives null when no item
    // has that name.
    static QQuickItem* Part(QQuickWindow* window, const char* name) {
        return window->findChild<QQuickItem*>(QString::fromUtf8(name));
    }
    static QString TextOf(QQuickWindow* window, const char* name) {
        QQuickItem* part = Part(window, name);
        // A part that is not there gives a marker such as "<missing NoteText>", so the comparison
        // fails with a readable message instead of a null dereference.
        return part ? part->property("text").toString() : QStringLiteral("<missing %1>").arg(QString::fromUtf8(name));
    }
    // Emits the button's clicked signal directly, with no mouse event, so neither the pointer's
    // position nor the window's modality plays a part. A failed ASSERT returns from this helper
    // alone; the calling test carries on.
    static void Click(QQuickWindow* window, const char* name) {
        QQuickItem* part = Part(window, name);
        ASSERT_TRUE(part) << name;
        QMetaObject::invokeMethod(part, "clicked");
    }
    // The dialog's window once it is on screen.
    static QQuickWindow* Shown(DialogSession* session) {
        QQuickWindow* window = session->Window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }
    // The key goes to the window, which hands it to the item with active focus. Tests that mean a
    // certain item call forceActiveFocus on it first.
    static void Press(QQuickWindow* window, Qt::Key key) { QTest::keyClick(window, key); }
    static void TypeText(QQuickWindow* window, const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }
    // Counts the main window as well, so tests compare a count from before with one from after
    // rather than with a fixed number.
    int OpenWindows() const {
        int count = 0;
        for (QWindow* window : QGuiApplication::topLevelWindows())
            count += window->isVisible() ? 1 : 0;
        return count;
    }

    // host_ is built from *engine_, so this order of members matters: engine_ is made first and
    // destroyed last.
    std::unique_ptr<QQmlEngine> engine_ = MakeEngine();
    DialogHost host_{*engine_};
    QQuickWindow* main_ = nullptr;
    QList<QUrl> opened_;
};

bool AnswerOf(const QFuture<bool>& answer) {
    EXPECT_TRUE(WaitFor(answer));
    // isFinished is asked again because result() blocks until the future finishes. After a timeout
    // this reports false along with the failure above instead of hanging.
    return answer.isFinished() && answer.result();
}

TEST_F(DialogTest, ConfirmWithoutAnOwnerAnswersNoAndShowsNothing) {
    DialogService dialogs(host_);
    // Replaces the service's way of finding an owner, so it finds none although the main window is
    // open.
    dialogs.Owner = [] { return nullptr; };
    const int before = OpenWindows();
    const QFuture<bool> answer = dialogs.ConfirmAsync(QStringLiteral("Keep it?"), QStringLiteral("Detail."));
    // No event loop has run since the call, so the answer must have been there on return. It is an
    // ASSERT because result() would block on a pending future.
    ASSERT_TRUE(answer.isFinished());
    EXPECT_FALSE(answer.result());
    EXPECT_EQ(OpenWindows(), before);
}

TEST_F(DialogTest, ConfirmIsModalOverItsOwnerCentredFixedAndShowsItsTexts) {
    DialogSession* session = host_.Open(Views::ConfirmWindow::Request(QStringLiteral("Keep the database?"),
                                                                      QStringLiteral("The connection test failed.")),
                                        main_);
    QQuickWindow* window = Shown(session);
    QFuture<bool> answer = session->Answer();  // the session goes with its window
    EXPECT_EQ(window->title(), QStringLiteral("Vantrel"));
    EXPECT_EQ(TextOf(window, "QuestionText"), QStringLiteral("Keep the database?"));
    EXPECT_EQ(TextOf(window, "DetailText"), QStringLiteral("The connection test failed."));
    EXPECT_EQ(TextOf(window, "YesButton"), QStringLiteral("Yes"));
    EXPECT_EQ(TextOf(window, "NoButton"), QStringLiteral("No"));
    EXPECT_EQ(window->transientParent(), main_);
    EXPECT_EQ(window->modality(), Qt::WindowModal);
    EXPECT_TRUE(window->flags().testFlag(Qt::Dialog));
    EXPECT_EQ(window->width(), 480);
    // Equal minimum and maximum sizes are what stop the user from resizing the dialog.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->minimumSize(), window->size());
    // The height depends on the texts and the font, so it is held to a range, while the width is
    // exact.
    EXPECT_GT(window->height(), 100);
    EXPECT_LT(window->height(), 400);
    // Both widths are even, so the centres agree exactly: 100 + 450 = 550 for the owner, and a
    // dialog 480 wide at x 310 gives 310 + 240 = 550.
    EXPECT_EQ(window->x() + window->width() / 2, main_->x() + main_->width() / 2);
    // The height may be odd, and integer halving then loses half a pixel. With a height of 181 and
    // y at 289, the centre comes out as 289 + 90 = 379 against the owner's 380, hence the
    // tolerance of 1.
    EXPECT_NEAR(window->y() + window->height() / 2, main_->y() + main_->height() / 2, 1);
    EXPECT_EQ(host_.Owner(), window);  // the newest open window
    window->close();
}

TEST_F(DialogTest, EnterEscapeAndClosingAnswerNoAndOnlyYesAnswersYes) {
    // The first cases set no focus and so check what the dialog does by default: both Enter keys
    // answer no. The later ones focus a button first, and there the focused button decides, so
    // Enter on Yes answers yes.
    const struct {
        const char* name;
        std::function<void(QQuickWindow*)> act;
        bool expected;
    } cases[] = {
        {"Enter", [](QQuickWindow* w) { Press(w, Qt::Key_Return); }, false},
        {"keypad Enter", [](QQuickWindow* w) { Press(w, Qt::Key_Enter); }, false},
        {"Escape", [](QQuickWindow* w) { Press(w, Qt::Key_Escape); }, false},
        {"closed by its title bar", [](QQuickWindow* w) { w->close(); }, false},
        {"No", [](QQuickWindow* w) { Click(w, "NoButton"); }, false},
        {"Yes", [](QQuickWindow* w) { Click(w, "YesButton"); }, true},
        {"Enter with No focused",
         [](QQuickWindow* w) {
             Part(w, "NoButton")->forceActiveFocus();
             Press(w, Qt::Key_Return);
         },
         false},
        {"Enter on a focused Yes",
         [](QQuickWindow* w) {
             Part(w, "YesButton")->forceActiveFocus();
             Press(w, Qt::Key_Return);
         },
         true},
        {"Space on a focused Yes",
         [](QQuickWindow* w) {
             Part(w, "YesButton")->forceActiveFocus();
             Press(w, Qt::Key_Space);
         },
         true},
    };
    DialogService dialogs(host_);
    for (const auto& c : cases) {
        const QFuture<bool> answer = dialogs.ConfirmAsync(QStringLiteral("Go on?"), QString());
        // ConfirmAsync hands back just the future, so the dialog is found as the host's newest
        // window. The check that follows keeps the case from acting on, or closing, the main
        // window when no dialog opened.
        QQuickWindow* window = host_.Owner();
        ASSERT_NE(window, main_) << c.name;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        c.act(window);
        EXPECT_EQ(AnswerOf(answer), c.expected) << c.name;
        // The next round finds its dialog through Owner() too, so this one must be gone from the
        // host before the loop goes on.
        EXPECT_TRUE(WaitUntil([&] { return host_.Owner() == main_; })) << c.name;
    }
}

TEST_F(DialogTest, OwnerIsTheNewestWindowStillOpenElseTheMainWindow) {
    EXPECT_EQ(host_.Owner(), main_);
    DialogSession* first = host_.Open(Views::ConfirmWindow::Request(QStringLiteral("1"), QString()), main_);
    // Owned by the first dialog rather than the main window, which makes a chain of two.
    DialogSession* second = host_.Open(Views::ConfirmWindow::Request(QStringLiteral("2"), QString()), first->Window());
    EXPECT_EQ(second->Window()->transientParent(), first->Window());
    EXPECT_EQ(host_.Owner(), second->Window());
    QQuickWindow* firstWindow = first->Window();
    // No events are processed between the answer and the check, so the host has to drop an
    // answered dialog from its owners at once, not when its window is finally destroyed.
    second->answer(true);
    EXPECT_EQ(host_.Owner(), firstWindow);
    first->close();
    EXPECT_EQ(host_.Owner(), main_);
    host_.SetMainWindow(nullptr);
    EXPECT_EQ(host_.Owner(), nullptr);
}

TEST_F(DialogTest, AboutBoxShowsNameVersionNoteAndLinks) {
    // The version belongs to the whole application, so it is cleared first to get the "Version
    // unknown" text whatever ran before.
    QCoreApplication::setApplicationVersion(QString());
    DialogSession* session = host_.Open(
        Views::AboutWindow::Request(QStringLiteral("Vantrel SQL Veilwork"), QStringLiteral("Scrambles test copies.")),
        main_);
    QQuickWindow* window = Shown(session);
    QFuture<bool> answer = session->Answer();  // the session goes with its window
    EXPECT_EQ(window->title(), QStringLiteral("About Vantrel SQL Veilwork"));
    EXPECT_EQ(window->width(), 480);
    EXPECT_EQ(TextOf(window, "NameText"), QStringLiteral("Vantrel SQL Veilwork"));
    EXPECT_EQ(TextOf(window, "VersionText"), QStringLiteral("Version unknown"));
    EXPECT_EQ(TextOf(window, "NoteText"), QStringLiteral("Scrambles test copies."));
    EXPECT_EQ(TextOf(window, "WebsiteLink"), QStringLiteral("vantrel.example"));
    EXPECT_EQ(TextOf(window, "SupportLink"), Core::VantrelLinks::SupportAddress());
    // The launcher's replacement records the two addresses in click order, so the website is at
    // index 0 and the mail address at index 1.
    Click(window, "WebsiteLink");
    Click(window, "SupportLink");
    ASSERT_EQ(opened_.size(), 2);
    EXPECT_EQ(opened_[0], QUrl(QStringLiteral("https://vantrel.example")));
    // Compared in fully encoded form, where the spaces of the subject must stand as %20; the
    // default form of toString could show them decoded.
    EXPECT_EQ(opened_[1].toString(QUrl::FullyEncoded), QStringLiteral("mailto:") +
                                                           Core::VantrelLinks::SupportAddress() +
                                                           QStringLiteral("?subject=Vantrel%20SQL%20Veilwork"));
    Press(window, Qt::Key_Escape);
    EXPECT_FALSE(AnswerOf(answer));

    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    session = host_.Open(Views::AboutWindow::Request(QStringLiteral("V"), QString()), main_);
    window = Shown(session);
    answer = session->Answer();
    EXPECT_EQ(TextOf(window, "VersionText"), QStringLiteral("Version 1.2.3"));
    Press(window, Qt::Key_Return);
    EXPECT_TRUE(WaitFor(answer));
    // Put back to empty so that later tests in the same process do not see 1.2.3.
    QCoreApplication::setApplicationVersion(QString());
}

// Adds a settings store whose file lies in a fresh temporary folder. The file does not exist at
// the start, so its presence later tells whether a save reached the disk.
class SettingsWindowTest : public DialogTest {
protected:
    void SetUp() override {
        // An override replaces the base SetUp, so it is called by hand; without it there would be
        // no main window to own the settings dialog.
        DialogTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
        store_ =
            std::make_unique<Settings::SettingsStore>(QDir(folder_.path()).filePath(QStringLiteral("desktop.json")));
    }
    QTemporaryDir folder_;
    std::unique_ptr<Settings::SettingsStore> store_;
};

TEST_F(SettingsWindowTest, EnterSavesEvenFromATextBoxAndClosesWithYes) {
    DialogSession* session = host_.Open(Views::SettingsWindow::Request(*store_), main_);
    QQuickWindow* window = Shown(session);
    QFuture<bool> answer = session->Answer();  // the session goes with its window
    EXPECT_EQ(window->title(), QStringLiteral("Settings"));
    EXPECT_EQ(window->width(), 560);
    QQuickItem* tenant = Part(window, "TenantBox");
    ASSERT_TRUE(tenant);
    tenant->forceActiveFocus();
    // The spaces around the value are there on purpose: " t-42 " has to be stored as "t-42".
    TypeText(window, QStringLiteral(" t-42 "));
    Press(window, Qt::Key_Return);
    EXPECT_TRUE(AnswerOf(answer));
    EXPECT_EQ(store_->Current().TenantId, QStringLiteral("t-42"));
    // Current() shows the value held by the store; this shows that it was written to the file as
    // well.
    EXPECT_TRUE(QFile::exists(store_->Path()));
}

TEST_F(SettingsWindowTest, EscapeCancelsAndLeavesTheStoredSettingsAlone) {
    // Goes through both ways out, first Escape and then the Cancel button. The rounds share one
    // store, so a change that slipped through in the first would still show in the second.
    for (const bool byButton : {false, true}) {
        DialogSession* session = host_.Open(Views::SettingsWindow::Request(*store_), main_);
        QQuickWindow* window = Shown(session);
        const QFuture<bool> answer = session->Answer();
        Part(window, "TenantBox")->forceActiveFocus();
        // Without an edit the check would prove nothing, since saving unchanged settings would
        // leave the same values.
        TypeText(window, QStringLiteral("changed"));
        if (byButton)
            Click(window, "CancelButton");
        else
            Press(window, Qt::Key_Escape);
        EXPECT_FALSE(AnswerOf(answer));
        EXPECT_EQ(store_->Current(), Settings::DesktopSettings());
        EXPECT_FALSE(QFile::exists(store_->Path()));
    }
}

// A focused button takes Enter itself: Enter on "Cancel" must not save.
TEST_F(SettingsWindowTest, EnterOnAFocusedButtonPressesThatButton) {
    DialogSession* session = host_.Open(Views::SettingsWindow::Request(*store_), main_);
    QQuickWindow* window = Shown(session);
    const QFuture<bool> answer = session->Answer();
    Part(window, "TenantBox")->forceActiveFocus();
    TypeText(window, QStringLiteral("changed"));
    Part(window, "CancelButton")->forceActiveFocus();
    Press(window, Qt::Key_Return);
    EXPECT_FALSE(AnswerOf(answer));
    EXPECT_EQ(store_->Current(), Settings::DesktopSettings());
    EXPECT_FALSE(QFile::exists(store_->Path()));

    // A focused check box does not take it: Enter still saves.
    session = host_.Open(Views::SettingsWindow::Request(*store_), main_);
    window = Shown(session);
    const QFuture<bool> saved = session->Answer();
    Part(window, "DiagnosticsBox")->forceActiveFocus();
    // Space switches the box on and leaves the focus there, so the Return that follows arrives
    // while the check box has it.
    Press(window, Qt::Key_Space);
    Press(window, Qt::Key_Return);
    EXPECT_TRUE(AnswerOf(saved));
    EXPECT_TRUE(store_->Current().Diagnostics);
}

TEST_F(SettingsWindowTest, RefusedSaveKeepsTheDialogOpenWithItsMessage) {
    DialogSession* session = host_.Open(Views::SettingsWindow::Request(*store_), main_);
    QQuickWindow* window = Shown(session);
    QFuture<bool> answer = session->Answer();  // the session goes with its window
    QQuickItem* error = Part(window, "ErrorText");
    ASSERT_TRUE(error);
    // The text item is part of the window from the start and merely hidden, which is why it can be
    // found before there is an error.
    EXPECT_FALSE(error->isVisible());
    const int before = window->height();
    Part(window, "RulesFileBox")->forceActiveFocus();
    TypeText(window, QStringLiteral("/no/such/rules.json"));
    Click(window, "SaveButton");
    QCoreApplication::processEvents();
    // The refused save must leave the session unanswered, so the user can correct the path and try
    // again.
    EXPECT_FALSE(session->IsAnswered());
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->property("text").toString(), QStringLiteral("Rules file not found: /no/such/rules.json"));
    // The new height arrives through later layout and window events, so it is waited for instead
    // of read once.
    EXPECT_TRUE(WaitUntil([&] { return window->height() > before; }));  // the dialog grows to show it
    window->close();
}

TEST_F(DialogTest, CrashWindowShowsTheReportAndPassesItOn) {
    const QString report = QStringLiteral("Vantrel SQL Veilwork unknown\nWhen: now\n\nVantrel::VantrelException: x\n");
    DialogSession* session =
        host_.Open(Views::CrashWindow::Request(QStringLiteral("Vantrel SQL Veilwork"), report, false), main_);
    QQuickWindow* window = Shown(session);
    QFuture<bool> answer = session->Answer();  // the session goes with its window
    EXPECT_EQ(window->title(), QStringLiteral("Vantrel SQL Veilwork"));
    EXPECT_EQ(window->width(), 680);
    EXPECT_EQ(TextOf(window, "HeadingText"), QStringLiteral("Vantrel SQL Veilwork hit a problem it did not expect"));
    EXPECT_EQ(TextOf(window, "NoteText"),
              QStringLiteral("You can keep working, but if something looks wrong, close the app and open it again. To "
                             "help us fix it, copy the details and send them to ") +
                  Core::VantrelLinks::SupportAddress() + u'.');
    EXPECT_EQ(TextOf(window, "PrivacyText"),
              QStringLiteral("The details hold no passwords, connection strings or tokens."));
    EXPECT_EQ(TextOf(window, "DetailsBox"), report);
    // Empty until something is copied, so the "Copied." further down is known to come from the
    // click.
    EXPECT_EQ(TextOf(window, "StatusText"), QString());

    Click(window, "CopyButton");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), report);
    EXPECT_EQ(TextOf(window, "StatusText"), QStringLiteral("Copied."));
    Click(window, "EmailButton");
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_EQ(opened_[0].toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:") + Core::VantrelLinks::SupportAddress() +
                  QStringLiteral("?subject=Vantrel%20SQL%20Veilwork%20%20crash"));
    Click(window, "OpenLogsButton");
    ASSERT_EQ(opened_.size(), 2);
    EXPECT_TRUE(opened_[1].toLocalFile().endsWith(QStringLiteral("/Vantrel/logs")));
    EXPECT_TRUE(QDir(opened_[1].toLocalFile()).exists());
    // The report is already on the clipboard from the click above. Clearing it makes the next
    // check prove that Return on the focused button copied it again.
    QGuiApplication::clipboard()->clear();
    Part(window, "CopyButton")->forceActiveFocus();
    Press(window, Qt::Key_Return);  // the focused button, not Close
    EXPECT_EQ(QGuiApplication::clipboard()->text(), report);
    EXPECT_FALSE(session->IsAnswered());
    // Enter in the details box closes the window with a no, where Enter on the copy button left it
    // open.
    Part(window, "DetailsBox")->forceActiveFocus();
    Press(window, Qt::Key_Return);
    EXPECT_FALSE(AnswerOf(answer));

    // The last argument picks the wording: false gives the text for a problem in the running app,
    // true the one for a crash found at the next start.
    session = host_.Open(Views::CrashWindow::Request(QStringLiteral("V"), QString(), true), main_);
    window = Shown(session);
    answer = session->Answer();
    EXPECT_EQ(TextOf(window, "HeadingText"), QStringLiteral("V closed unexpectedly last time"));
    EXPECT_TRUE(TextOf(window, "NoteText").startsWith(QStringLiteral("Here is what happened. To help us fix it")));
    Press(window, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor(answer));
}

// ---- Windows that are not dialogs, and answers that carry a value

// A QML file of the test's own, written to a temporary folder.
class QmlFiles {
public:
    // The file lives as long as this object, since the folder is removed with it. A test therefore
    // keeps its QmlFiles in scope while it still opens windows from the URL.
    QUrl Write(const QString& name, const QByteArray& qml) {
        const QString path = QDir(folder_.path()).filePath(name);
        WriteBytes(path, qml);
        return QUrl::fromLocalFile(path);
    }

private:
    QTemporaryDir folder_;
};

// A dialog whose buttons answer with a map, with a C++ value through its
// view model, or close without a value.
const QByteArray ValueDialog = R"(
import QtQuick
import QtQuick.Controls
import Vantrel.Desktop
DialogWindow {
    id: window
    required property DialogSession dialog
    width: 300
    Button { objectName: "MapButton"; text: "Map"; onClicked: window.dialog.accept({ password: "pw", remember: true }) }
    Button { objectName: "CloseButton"; text: "Close"; onClicked: window.dialog.close() }
}
)";

// A window of its own.
const QByteArray PlainWindow = R"(
import QtQuick
import Vantrel.Desktop
VantrelWindow {
    required property DialogSession dialog
    title: "Vantrel AI Assistant"
    width: 520
    height: 720
}
)";

// Stands for a caller's own answer type. It travels inside a QVariant and has to come out of
// AskAsync as the same type.
struct PasswordAnswer {
    QString Password;
    bool Remember = false;
};

TEST_F(DialogTest, AWindowOfItsOwnIsNotModalAndStaysWithItsOwner) {
    QmlFiles files;
    Dialogs::DialogRequest request;
    request.Source = files.Write(QStringLiteral("Window.qml"), PlainWindow);
    request.Kind = Dialogs::WindowKind::Window;
    DialogSession* session = host_.Open(request, main_);
    QQuickWindow* window = Shown(session);
    const QFuture<bool> answer = session->Answer();
    EXPECT_EQ(window->modality(), Qt::NonModal);
    // A transient kind, which names its owner to the window manager (a
    // plain Qt::Window names none), that keeps the buttons of a window.
    EXPECT_EQ(window->flags() & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowMinMaxButtonsHint));
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(window->transientParent(), main_);
    EXPECT_EQ(window->x() + window->width() / 2, main_->x() + main_->width() / 2);
    EXPECT_EQ(host_.Owner(), window);  // what opens next is owned by it
    Press(window, Qt::Key_Escape);     // no Escape of its own: it stays
    EXPECT_FALSE(session->IsAnswered());
    // The main window still takes input: a question asked over it shows.
    DialogSession* question = host_.Open(Views::ConfirmWindow::Request(QStringLiteral("Q"), QString()), main_);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(question->Window()));
    question->close();
    window->close();
    EXPECT_FALSE(AnswerOf(answer));
}

TEST_F(DialogTest, ADialogAnswersWithAValueOrWithNone) {
    QmlFiles files;
    const QUrl source = files.Write(QStringLiteral("ValueDialog.qml"), ValueDialog);
    // Builds a new request for each use, so the Opened hook added to one of them further down does
    // not reach the others.
    auto request = [&] {
        Dialogs::DialogRequest r;
        r.Source = source;
        // Escape acts through this hook. The plain window in the test above sets none, and there
        // the key does nothing.
        r.Escape = [](DialogSession& s) { s.close(); };
        return r;
    };
    // Only the map button supplies a value. The other cases must give none, even the last, which
    // answers yes but carries nothing.
    const struct {
        const char* name;
        std::function<void(DialogSession&)> act;
        std::optional<QVariantMap> expected;
    } cases[] = {
        {"a map from QML", [](DialogSession& s) { Click(s.Window(), "MapButton"); },
         QVariantMap{{"password", "pw"}, {"remember", true}}},
        {"closed by a button", [](DialogSession& s) { Click(s.Window(), "CloseButton"); }, std::nullopt},
        {"Escape", [](DialogSession& s) { Press(s.Window(), Qt::Key_Escape); }, std::nullopt},
        {"closed by its title bar", [](DialogSession& s) { s.Window()->close(); }, std::nullopt},
        {"yes without a value", [](DialogSession& s) { s.answer(true); }, std::nullopt},
    };
    for (const auto& c : cases) {
        const QFuture<std::optional<QVariantMap>> answer = host_.AskAsync<QVariantMap>(request(), main_);
        QQuickWindow* window = host_.Owner();
        ASSERT_NE(window, main_) << c.name;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << c.name;
        // The session is a child object of its window, so it can be found from there; AskAsync
        // itself returns just the future.
        c.act(*window->findChild<DialogSession*>());
        ASSERT_TRUE(WaitFor(answer)) << c.name;
        EXPECT_EQ(Core::Async::ResultOf(answer), c.expected) << c.name;
    }

    // A C++ value, handed over by the request's own hook.
    Dialogs::DialogRequest typed = request();
    typed.Opened = [](DialogSession& s) {
        // Waits for the window to become visible before accepting. The session is also the
        // connection's context object, so the connection ends with it and the captured reference
        // is not used after that.
        QObject::connect(s.Window(), &QWindow::visibleChanged, &s, [&s](bool visible) {
            if (visible)
                s.Accept(QVariant::fromValue(PasswordAnswer{QStringLiteral("secret"), true}));
        });
    };
    const QFuture<std::optional<PasswordAnswer>> password = host_.AskAsync<PasswordAnswer>(typed, main_);
    ASSERT_TRUE(WaitFor(password));
    const std::optional<PasswordAnswer> got = Core::Async::ResultOf(password);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Password, QStringLiteral("secret"));
    EXPECT_TRUE(got->Remember);

    // A value of another type is a failure the caller sees, not a silent none.
    const QFuture<std::optional<PasswordAnswer>> wrong = host_.AskAsync<PasswordAnswer>(request(), main_);
    // The dialog answers with a map while the caller asked for a PasswordAnswer. The future still
    // finishes, and the mismatch comes out as an exception when ResultOf reads it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host_.Owner()));
    Click(host_.Owner(), "MapButton");
    ASSERT_TRUE(WaitFor(wrong));
    EXPECT_THROW(Core::Async::ResultOf(wrong), Dialogs::DialogException);

    // No owner: nothing shows, and the answer is none.
    const int before = OpenWindows();
    const QFuture<std::optional<QVariantMap>> none = host_.AskAsync<QVariantMap>(request(), nullptr);
    ASSERT_TRUE(none.isFinished());
    EXPECT_EQ(none.result(), std::nullopt);
    EXPECT_EQ(OpenWindows(), before);
}

TEST_F(DialogTest, AWindowThatCannotBeMadeFailsWithASentence) {
    Dialogs::DialogRequest request;
    // Names a QML file that does not exist. Open has to throw during the call, so a caller does
    // not get a session without a window.
    request.Source = QUrl(QStringLiteral("qrc:/Vantrel/Desktop/Views/NoSuchWindow.qml"));
    EXPECT_THROW(host_.Open(request, main_), Dialogs::DialogException);
}

// The expected shift is (To - From) * Scale / 2, with exact halves going to the even neighbour:
// 100 to 103 gives 1.5 and so 2, 100 to 105 gives 2.5 and so 2, and 100 to 107 gives 3.5 and so 4.
// At scale 1.5, 100 to 103 gives 2.25 and so 2. The two rows with 1e12 go past the range of int
// and must stop at its limits. The lowest int is written as a subtraction because 2147483648 alone
// does not fit an int.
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
        EXPECT_EQ(Dialogs::KeepCentre::Shift(c.From, c.To, c.Scale), c.Shift) << c.From << " " << c.To << " " << c.Scale;
}

}  // namespace
}  // namespace Vantrel::Desktop::Tests
