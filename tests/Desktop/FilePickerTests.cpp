// The file pickers: Qt Quick's file dialog shown over the owner with the
// caller's title and file types, the path it gives, the default suffix, and
// the question before a file is replaced. Offscreen (and under Xvfb without
// a desktop) the picker is Qt Quick's own, driven here as a user would.

#include "DesktopTestSupport.h"

#include "Core/Async/Async.h"
#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/Views/FilePicker.h"
#include "tests/support/fixtures/FakeDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace Vantrel::Desktop::Tests {
namespace {

using ViewModels::FilePickerRequest;
using Views::FilePicker;

using Testing::ScriptedDialogs;

class FilePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        main_ = MakeWindow(*engine_);
        host_.SetMainWindow(main_);
    }
    void TearDown() override { delete main_; }

    QString PathOf(const char* name) const { return QDir(folder_.path()).filePath(QString::fromUtf8(name)); }

    // The picker once it shows.
    QObject* Showing() {
        EXPECT_TRUE(WaitUntil([&] { return picker_.Showing() != nullptr; }));
        return picker_.Showing();
    }
    // Qt Quick's own picker on show (a popup of the owner window).
    QObject* Picker() {
        QObject* found = nullptr;
        EXPECT_TRUE(WaitUntil([&] {
            for (QObject* child : main_->findChildren<QObject*>())
                if (child->inherits("QQuickFileDialogImpl") && child->property("visible").toBool())
                    found = child;
            return found != nullptr;
        }));
        return found;
    }
    // Picks `path` in the picker on show, as the user would: the file
    // chosen (or its name typed), then Open or Save.
    void Pick(const QString& path) {
        ASSERT_TRUE(Showing());
        QObject* picker = Picker();
        ASSERT_TRUE(picker);
        picker->setProperty("currentFolder", QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        picker->setProperty("selectedFile", QUrl::fromLocalFile(path));
        QMetaObject::invokeMethod(picker, "accept");
    }
    void Dismiss() {
        QObject* dialog = Showing();
        ASSERT_TRUE(dialog);
        QMetaObject::invokeMethod(dialog, "reject");
    }
    static QString PathFrom(const QFuture<QString>& picked) {
        EXPECT_TRUE(WaitFor(picked));
        return picked.isFinished() ? Core::Async::ResultOf(picked) : QStringLiteral("<not finished>");
    }

    static FilePickerRequest SaveProject() {
        FilePickerRequest request;
        request.Title = QStringLiteral("Save the SQL Veilwork project file");
        request.NameFilters = {QStringLiteral("SQL Veilwork project (*.veilwork.json)")};
        request.SuggestedName = QStringLiteral("Northwind.veilwork.json");
        request.DefaultSuffix = QStringLiteral("json");
        return request;
    }

    QTemporaryDir folder_;
    std::unique_ptr<QQmlEngine> engine_ = MakeEngine();
    Dialogs::DialogHost host_{*engine_};
    ScriptedDialogs dialogs_;
    FilePicker picker_{host_, dialogs_};
    QQuickWindow* main_ = nullptr;
};

TEST(FilePickerSuffix, AddsTheDefaultSuffixOnlyWhereItIsMissing) {
    const struct {
        const char* picked;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {"/p/Northwind", "json", "/p/Northwind.json"},
        {"/p/Northwind.veilwork", "json", "/p/Northwind.veilwork.json"},
        {"/p/Northwind.veilwork.json", "json", "/p/Northwind.veilwork.json"},
        {"/p/Northwind.JSON", "json", "/p/Northwind.JSON"},
        {"/p/Northwind.jsonx", "json", "/p/Northwind.jsonx.json"},
        {"/p/json", "json", "/p/json.json"},
        {"/p/Northwind", "", "/p/Northwind"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Views::WithSuffix(QString::fromUtf8(c.picked), QString::fromUtf8(c.suffix)),
                  QString::fromUtf8(c.expected))
            << c.picked;
}

TEST_F(FilePickerTest, TheOpenPickerShowsOverTheOwnerWithTheCallersTitleAndTypes) {
    FilePickerRequest request;
    request.Title = QStringLiteral("Choose a SQL Veilwork project file");
    request.NameFilters = {QStringLiteral("SQL Veilwork project (*.veilwork.json)"), QStringLiteral("JSON (*.json)")};
    const QFuture<QString> picked = picker_.PickOpenAsync(request);
    QObject* dialog = Showing();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->property("title").toString(), request.Title);
    EXPECT_EQ(dialog->property("nameFilters").toStringList(), request.NameFilters);
    EXPECT_EQ(dialog->property("parentWindow").value<QQuickWindow*>(), main_);
    EXPECT_EQ(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(QDir::homePath()));
    WriteBytes(PathOf("a.veilwork.json"), "{}");
    Pick(PathOf("a.veilwork.json"));
    EXPECT_EQ(PathFrom(picked), PathOf("a.veilwork.json"));
    EXPECT_TRUE(WaitUntil([&] { return picker_.Showing() == nullptr; }));

    const QFuture<QString> dismissed = picker_.PickOpenAsync(request);
    Dismiss();
    EXPECT_TRUE(PathFrom(dismissed).isNull());
}

TEST_F(FilePickerTest, WithoutAnOwnerNothingShowsAndTheAnswerIsNone) {
    picker_.Owner = [] { return nullptr; };
    const QFuture<QString> open = picker_.PickOpenAsync(SaveProject());
    const QFuture<QString> save = picker_.PickSaveAsync(SaveProject());
    ASSERT_TRUE(open.isFinished() && save.isFinished());
    EXPECT_TRUE(open.result().isNull());
    EXPECT_TRUE(save.result().isNull());
    EXPECT_EQ(picker_.Showing(), nullptr);
}

TEST_F(FilePickerTest, TheSavePickerAddsTheSuffixAndAsksBeforeReplacingAFile) {
    WriteBytes(PathOf("Kept.veilwork.json"), "{}");
    const struct {
        const char* name;
        const char* picked;
        std::deque<bool> answers;
        const char* again;  // picked when the picker shows again, or none
        const char* expected;
        int questions;
    } cases[] = {
        {"NewFile", "Northwind", {}, nullptr, "Northwind.json", 0},
        {"NewFileWithItsType", "Northwind.veilwork.json", {}, nullptr, "Northwind.veilwork.json", 0},
        {"ReplaceYes", "Kept.veilwork.json", {true}, nullptr, "Kept.veilwork.json", 1},
        // The suffix is added before the question: the file that would be
        // replaced is the one asked about.
        {"ReplaceYesAfterTheSuffix", "Kept.veilwork", {true}, nullptr, "Kept.veilwork.json", 1},
        {"ReplaceNoThenAnotherName", "Kept.veilwork.json", {false}, "Other", "Other.json", 1},
        {"ReplaceNoThenDismissed", "Kept.veilwork.json", {false}, "", "", 1},
    };
    for (const auto& c : cases) {
        dialogs_.answers = c.answers;
        dialogs_.asked.clear();
        const QFuture<QString> picked = picker_.PickSaveAsync(SaveProject());
        QObject* dialog = Showing();
        ASSERT_TRUE(dialog) << c.name;
        EXPECT_EQ(dialog->property("selectedFile").toUrl(),
                  QUrl::fromLocalFile(QDir(QDir::homePath()).filePath(QStringLiteral("Northwind.veilwork.json"))))
            << c.name;
        Pick(PathOf(c.picked));
        if (c.again) {
            // Shown again at the name given, to choose another.
            const QPointer<QObject> first = dialog;
            ASSERT_TRUE(WaitUntil([&] { return first.isNull() && picker_.Showing(); })) << c.name;
            EXPECT_EQ(picker_.Showing()->property("selectedFile").toUrl(),
                      QUrl::fromLocalFile(PathOf("Kept.veilwork.json")))
                << c.name;
            if (*c.again)
                Pick(PathOf(c.again));
            else
                Dismiss();
        }
        const QString expected = *c.expected ? PathOf(c.expected) : QString();
        EXPECT_EQ(PathFrom(picked), expected) << c.name;
        EXPECT_EQ(dialogs_.asked.size(), c.questions) << c.name;
        if (c.questions > 0) {
            EXPECT_EQ(dialogs_.asked.first(), QStringLiteral("Kept.veilwork.json already exists. Replace it?|"
                                                             "Replacing it overwrites the file in ") +
                                                  folder_.path() + u'.')
                << c.name;
        }
        ASSERT_TRUE(WaitUntil([&] { return picker_.Showing() == nullptr; })) << c.name;
    }
}

}  // namespace
}  // namespace Vantrel::Desktop::Tests
