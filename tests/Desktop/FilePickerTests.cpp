// The file pickers: Qt Quick's file dialog shown over the owner with the
// caller's title and file types, the path it gives, the default suffix, and
// the question before a file is replaced. Offscreen (and under Xvfb without
// a desktop) the picker is Qt Quick's own, driven here as a user would.

#include "Contrast.h"
#include "DesktopTestSupport.h"

#include "Core/Async/Async.h"
#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/Themes/Theme.h"
#include "Desktop/Views/FilePicker.h"
#include "tests/support/fixtures/FakeDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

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

// Qt Quick's own picker takes the theme's colours: every text in it, the
// folder names of the path bar above all, and in the list of file types,
// and every mark of its controls (the path bar's up arrow, the drop-down's
// arrow, the marks of the list's rows) stands out from what is painted
// behind it, in the open and the save picker, shown in either theme and then
// switched to the other.
TEST_F(FilePickerTest, EveryTextAndMarkOfThePickerReadsInBothThemes) {
    using Themes::Theme;
    using Themes::ThemeVariant;
    WriteBytes(PathOf("Orders.veilwork.json"), "{}");
    const auto restore = qScopeGuard([] { Theme::Instance().SetRequestedVariant(ThemeVariant::Default); });
    const auto named = [](ThemeVariant variant) { return variant == ThemeVariant::Dark ? "dark" : "light"; };
    const QString folderName = QDir(folder_.path()).dirName();
    // Every visible text under the popup's own item, once `shown` holds.
    const auto textsOf = [](QObject* popup, const std::function<bool(const std::vector<TextOnShow>&)>& shown) {
        std::vector<TextOnShow> texts;
        auto* content = popup->property("contentItem").value<QQuickItem*>();
        if (!content || !content->parentItem())
            return texts;
        WaitUntil([&] {
            texts.clear();
            VisibleTexts(content->parentItem(), texts);
            return shown(texts);
        });
        return texts;
    };
    const auto expectReadable = [&](const std::vector<TextOnShow>& texts, const std::string& name) {
        QTest::qWait(50);
        const QImage shot = main_->grabWindow();
        ASSERT_FALSE(shot.isNull()) << name;
        for (const auto& [item, text] : texts) {
            const QRect at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
            EXPECT_GE(PaintedContrast(shot, at), 3.0)
                << name << ": \"" << text.toStdString() << "\" at " << at.x() << "," << at.y();
        }
    };
    const auto says = [](const std::vector<TextOnShow>& texts, const QString& what) {
        return std::any_of(texts.begin(), texts.end(), [&](const TextOnShow& t) { return t.second == what; });
    };

    for (const bool save : {false, true})
        for (const ThemeVariant first : {ThemeVariant::Dark, ThemeVariant::Light}) {
            Theme::Instance().SetRequestedVariant(first);
            FilePickerRequest request = SaveProject();
            request.SuggestedName = PathOf("Northwind.veilwork.json");
            const QFuture<QString> picked = save ? picker_.PickSaveAsync(request) : picker_.PickOpenAsync(request);
            ASSERT_TRUE(Showing());
            QObject* picker = Picker();
            ASSERT_TRUE(picker);
            picker->setProperty("currentFolder", QUrl::fromLocalFile(folder_.path()));
            for (const ThemeVariant variant :
                 {first, first == ThemeVariant::Dark ? ThemeVariant::Light : ThemeVariant::Dark}) {
                Theme::Instance().SetRequestedVariant(variant);
                const std::string name = QStringLiteral("%1 picker shown %2, now %3")
                                             .arg(QLatin1String(save ? "save" : "open"), QLatin1String(named(first)),
                                                  QLatin1String(named(variant)))
                                             .toStdString();
                // Shown once the folder's file is listed and the path bar names the folder.
                const std::vector<TextOnShow> texts = textsOf(picker, [&](const auto& t) {
                    return says(t, QStringLiteral("Orders.veilwork.json")) && says(t, folderName);
                });
                ASSERT_TRUE(says(texts, folderName)) << name;
                ASSERT_TRUE(says(texts, QStringLiteral("icon up-icon-round.png"))) << name;
                expectReadable(texts, name);

                QObject* types = nullptr;  // the list of file types
                for (QObject* child : picker->findChildren<QObject*>())
                    if (child->inherits("QQuickComboBox"))
                        types = child;
                ASSERT_TRUE(types) << name;
                auto* list = types->property("popup").value<QObject*>();
                ASSERT_TRUE(list) << name;
                QMetaObject::invokeMethod(list, "open");
                const std::vector<TextOnShow> choices = textsOf(list, [&](const auto& t) {
                    return says(t, request.NameFilters.first()) && list->property("opened").toBool();
                });
                ASSERT_TRUE(says(choices, request.NameFilters.first())) << name;
                expectReadable(choices, name + ", file types");
                QMetaObject::invokeMethod(list, "close");
                ASSERT_TRUE(WaitUntil([&] { return !list->property("visible").toBool(); })) << name;
            }
            Dismiss();
            EXPECT_TRUE(PathFrom(picked).isNull());
            ASSERT_TRUE(WaitUntil([&] { return picker_.Showing() == nullptr; }));
        }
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
