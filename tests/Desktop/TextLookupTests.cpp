// Texts looked up by key from QML: every window and menu of the layer finds
// every text it asks for, and a key that is not there is caught, however
// the view uses it.

#include "DesktopTestSupport.h"

#include "Core/Identity/AccountCredential.h"
#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/Settings/SettingsStore.h"
#include "Desktop/ViewModels/AccountViewModel.h"
#include "Desktop/ViewModels/DialogViewModels.h"
#include "Desktop/ViewModels/TextLookup.h"
#include "Desktop/Views/Windows.h"

#include <QDir>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace Vantrel::Desktop::Tests {
namespace {

using ViewModels::TextLookup::TakeMisses;

class TextLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        main_ = MakeWindow(*engine_);
        host_.SetMainWindow(main_);
        TakeMisses();
    }
    void TearDown() override { delete main_; }

    // Opens `request` over the main window, lets it show, and closes it.
    void OpenAndClose(const Dialogs::DialogRequest& request) {
        Dialogs::DialogSession* session = host_.Open(request, main_);
        QQuickWindow* window = session->Window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->close();
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder_;
    Settings::SettingsStore store_{QDir(folder_.path()).filePath(QStringLiteral("desktop.json"))};
    std::unique_ptr<QQmlEngine> engine_ = MakeEngine();
    Dialogs::DialogHost host_{*engine_};
    QQuickWindow* main_ = nullptr;
};

TEST_F(TextLookupTest, EveryWindowOfTheLayerFindsEveryTextItAsksFor) {
    OpenAndClose(Views::ConfirmWindow::Request(QStringLiteral("Keep it?"), QStringLiteral("Detail.")));
    OpenAndClose(Views::AboutWindow::Request(QStringLiteral("Vantrel SQL Veilwork"), QStringLiteral("A note.")));
    OpenAndClose(Views::SettingsWindow::Request(store_));
    OpenAndClose(Views::CrashWindow::Request(QStringLiteral("Vantrel SQL Veilwork"), QStringLiteral("Report."), false));
    OpenAndClose(Views::CrashWindow::Request(QStringLiteral("Vantrel SQL Veilwork"), QStringLiteral("Report."), true));

    // The account menu, with its drop-down open (its items are made then).
    auto service = std::make_shared<FakeSignInService>();
    ViewModels::AccountViewModel account(std::make_shared<Core::Identity::AccountCredential>(service), store_);
    engine_->rootContext()->setContextProperty(QStringLiteral("account"), &account);
    QQuickWindow* window = MakeWindow(*engine_, R"(
import QtQuick
import Vantrel.Desktop
VantrelWindow {
    width: 400; height: 300; visible: true
    AccountMenu { viewModel: account; anchors.right: parent.right }
}
)");
    QObject* popup = window->findChild<QObject*>(QStringLiteral("AccountMenuPopup"));
    ASSERT_TRUE(popup);
    QMetaObject::invokeMethod(popup, "open");
    EXPECT_TRUE(WaitUntil([&] { return popup->property("opened").toBool(); }));
    delete window;

    EXPECT_EQ(TakeMisses(), QStringList());
}

TEST_F(TextLookupTest, AKeyThatIsNotThereIsCaughtHoweverTheViewUsesIt) {
    ViewModels::ConfirmViewModel model(QStringLiteral("Q"), QString());
    engine_->rootContext()->setContextProperty(QStringLiteral("model"), &model);
    QQuickWindow* window = MakeWindow(*engine_, R"(
import QtQuick
import QtQuick.Controls
import Vantrel.Desktop
VantrelWindow {
    width: 300; height: 200; visible: true
    readonly property var texts: model.texts
    property string plain: model.texts.tittle
    property string joined: texts.yes + " / " + texts.nope
    property string kept: model.texts.no
    property string spoken: String(texts)
}
)");
    EXPECT_EQ(TakeMisses(), QStringList({"ConfirmViewModel.tittle", "ConfirmViewModel.nope"}));
    EXPECT_EQ(window->property("kept").toString(), QStringLiteral("No"));
    EXPECT_EQ(window->property("joined").toString(), QStringLiteral("Yes / undefined"));
    delete window;
    // Without a QML engine there is nothing to look up.
    EXPECT_TRUE(ViewModels::ConfirmViewModel(QString(), QString()).QmlTexts().isUndefined());
}

}  // namespace
}  // namespace Vantrel::Desktop::Tests
