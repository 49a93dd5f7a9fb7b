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
#include "QuickPickerDriver.h"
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
#include <cmath>
#include <map>
#include <vector>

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
    // Picks `path` in the picker on show, as the user would: in its folder,
    // the name typed and Save, or the file's row clicked and Open.
    void Pick(const QString& path) {
        ASSERT_TRUE(Showing());
        QuickPickerDriver driver(main_);
        ASSERT_TRUE(driver.Picker());
        const QFileInfo file(path);
        ASSERT_TRUE(driver.GoTo(file.absolutePath()));
        if (driver.NameField() && driver.NameField()->isVisible()) {
            ASSERT_TRUE(driver.TypeName(file.fileName()));
        } else {
            QQuickItem* row = driver.Row(file.fileName());
            ASSERT_TRUE(row) << path.toStdString();
            driver.Click(row);
        }
        driver.Click(driver.AcceptButton());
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

    // The save picker's request, starting in `folder`.
    FilePickerRequest SaveProjectIn(const QString& folder) const {
        FilePickerRequest request = SaveProject();
        request.SuggestedName = QDir(folder).filePath(QStringLiteral("Northwind.veilwork.json"));
        return request;
    }
    // The folder with a project beside a folder of two more, and an empty one:
    //   Deeper/Inner.veilwork.json, Deeper/Zed.veilwork.json, Empty/, Orders.veilwork.json
    void MakeFolders() const {
        ASSERT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("Deeper")));
        ASSERT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("Empty")));
        WriteBytes(PathOf("Orders.veilwork.json"), "{}");
        WriteBytes(PathOf("Deeper/Inner.veilwork.json"), "{}");
        WriteBytes(PathOf("Deeper/Zed.veilwork.json"), "{}");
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

                if (save) {
                    // What the emptied File name box says in place of a name.
                    QuickPickerDriver driver(main_);
                    ASSERT_TRUE(driver.TypeName(QString())) << name;
                    const QString empty = QStringLiteral("Type a name for the file.");
                    const std::vector<TextOnShow> words =
                        textsOf(picker, [&](const auto& t) { return says(t, empty); });
                    ASSERT_TRUE(says(words, empty)) << name;
                    expectReadable(words, name + ", empty name");
                }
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
        const QPointer<QObject> first = dialog;
        Pick(PathOf(c.picked));
        if (c.again) {
            // Shown again at the name given, to choose another.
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

// A user's step in Qt Quick's own picker.
struct PickerStep {
    enum Action {
        Type,         // select all in the File name box and type `What`
        Box,          // click in the File name box
        Click,        // click the row `What`
        DoubleClick,  // double-click the row `What`
        Up,           // click the path bar's up arrow
        Listed,       // wait until the row `What` is listed
        Shows,        // the File name box holds `What`
        Save,         // click Save
        Enter,        // press Enter
    } Do;
    const char* What = "";
};

// Does `steps` in the picker `driver` drives; false (and a failure) when a
// step cannot be done.
bool DoSteps(QuickPickerDriver& driver, const std::vector<PickerStep>& steps, const std::string& name) {
    for (const PickerStep& step : steps) {
        const QString what = QString::fromUtf8(step.What);
        QQuickItem* row = nullptr;
        if (step.Do == PickerStep::Click || step.Do == PickerStep::DoubleClick || step.Do == PickerStep::Listed) {
            row = driver.Row(what);
            EXPECT_TRUE(row) << name << ": no row " << step.What;
            if (!row)
                return false;
        }
        switch (step.Do) {
        case PickerStep::Type: EXPECT_TRUE(driver.TypeName(what)) << name << ": typed " << step.What; break;
        case PickerStep::Box: driver.Click(driver.NameField()); break;
        case PickerStep::Click: driver.Click(row); break;
        case PickerStep::DoubleClick: driver.DoubleClick(row); break;
        case PickerStep::Up: driver.Click(driver.UpButton()); break;
        case PickerStep::Listed: break;
        case PickerStep::Shows: EXPECT_EQ(driver.Name(), what) << name; break;
        case PickerStep::Save: driver.Click(driver.AcceptButton()); break;
        case PickerStep::Enter: driver.Key(Qt::Key_Return); break;
        }
    }
    return true;
}

// The save picker gives the name typed into its File name box, with the
// default suffix when it has none: beside another project, highlighted or
// not, in an empty folder, after moving to another folder; by Save and by
// Enter. A click on a file's row gives that file's name; a folder's row does
// not take the name's place.
TEST_F(FilePickerTest, TheSavePickerGivesTheNameTyped) {
    MakeFolders();
    using enum PickerStep::Action;
    const struct {
        const char* name;
        const char* folder;  // where the picker starts, under the test's folder
        std::vector<PickerStep> steps;
        const char* expected;
    } cases[] = {
        {"SaveBesideAProject", "", {{Type, "typed.veilwork.json"}, {Save}}, "typed.veilwork.json"},
        {"EnterBesideAProject", "", {{Type, "typed.veilwork.json"}, {Enter}}, "typed.veilwork.json"},
        {"SaveWithAProjectHighlighted",
         "",
         {{Click, "Orders.veilwork.json"}, {Shows, "Orders.veilwork.json"}, {Type, "typed.veilwork.json"}, {Save}},
         "typed.veilwork.json"},
        {"EnterWithAProjectHighlighted",
         "",
         {{Click, "Orders.veilwork.json"}, {Type, "typed.veilwork.json"}, {Enter}},
         "typed.veilwork.json"},
        {"SaveABareNameInAnEmptyFolder", "Empty", {{Type, "myproject"}, {Save}}, "Empty/myproject.json"},
        {"EnterABareNameInAnEmptyFolder", "Empty", {{Type, "myproject"}, {Enter}}, "Empty/myproject.json"},
        {"EnterAFullNameInAnEmptyFolder",
         "Empty",
         {{Type, "myproject.veilwork.json"}, {Enter}},
         "Empty/myproject.veilwork.json"},
        {"IntoAFolderByItsRow",
         "",
         {{Type, "typed.veilwork.json"},
          {DoubleClick, "Deeper"},
          {Listed, "Inner.veilwork.json"},
          {Shows, "typed.veilwork.json"},
          {Save}},
         "Deeper/typed.veilwork.json"},
        {"IntoAFolderThenEnterInTheBox",
         "",
         {{Type, "typed.veilwork.json"}, {DoubleClick, "Deeper"}, {Listed, "Inner.veilwork.json"}, {Box}, {Enter}},
         "Deeper/typed.veilwork.json"},
        {"UpByThePathBar",
         "Deeper",
         {{Type, "typed.veilwork.json"},
          {Up},
          {Listed, "Orders.veilwork.json"},
          {Shows, "typed.veilwork.json"},
          {Save}},
         "typed.veilwork.json"},
        {"AFolderRowClicked", "", {{Type, "typed"}, {Click, "Deeper"}, {Shows, "typed"}, {Save}}, "typed.json"},
    };
    for (const auto& c : cases) {
        dialogs_.asked.clear();
        const QFuture<QString> picked = picker_.PickSaveAsync(SaveProjectIn(PathOf(c.folder)));
        QuickPickerDriver driver(main_);
        ASSERT_TRUE(driver.Picker()) << c.name;
        ASSERT_TRUE(DoSteps(driver, c.steps, c.name));
        EXPECT_EQ(PathFrom(picked), QDir::cleanPath(PathOf(c.expected))) << c.name;
        EXPECT_EQ(dialogs_.asked, QStringList()) << c.name;
        if (!picked.isFinished())
            Dismiss();
        ASSERT_TRUE(WaitUntil([&] { return picker_.Showing() == nullptr; })) << c.name;
    }
}

// An emptied name is refused: Save and Enter leave the picker open in its
// folder, which says what is missing; the name typed next is the one given.
TEST_F(FilePickerTest, TheSavePickerRefusesAnEmptyNameWithWords) {
    MakeFolders();
    const QFuture<QString> picked = picker_.PickSaveAsync(SaveProjectIn(PathOf("Deeper")));
    QuickPickerDriver driver(main_);
    ASSERT_TRUE(driver.Picker());
    ASSERT_TRUE(driver.TypeName(QString()));
    driver.Click(driver.AcceptButton());
    driver.Key(Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return driver.Texts().contains(QStringLiteral("Type a name for the file.")); }))
        << driver.Texts().join(u'|').toStdString();
    EXPECT_FALSE(picked.isFinished());
    EXPECT_EQ(driver.Folder(), PathOf("Deeper"));

    ASSERT_TRUE(driver.TypeName(QStringLiteral("kept")));
    EXPECT_FALSE(driver.Texts().contains(QStringLiteral("Type a name for the file.")));
    driver.Key(Qt::Key_Return);
    EXPECT_EQ(PathFrom(picked), PathOf("Deeper/kept.json"));
}

// The open picker opens the file its list highlights, by Open and by Enter:
// the first file of the folder it shows, and the one highlighted after
// moving into a folder.
TEST_F(FilePickerTest, TheOpenPickerOpensTheHighlightedFile) {
    MakeFolders();
    FilePickerRequest request;
    request.Title = QStringLiteral("Choose a SQL Veilwork project file");
    request.NameFilters = {QStringLiteral("SQL Veilwork project (*.veilwork.json)"), QStringLiteral("JSON (*.json)")};
    for (const bool movedIn : {false, true})
        for (const bool enter : {false, true}) {
            const std::string name =
                QStringLiteral("%1, %2")
                    .arg(QLatin1String(movedIn ? "moved in" : "shown first"), QLatin1String(enter ? "Enter" : "Open"))
                    .toStdString();
            const QFuture<QString> picked = picker_.PickOpenAsync(request);
            QuickPickerDriver driver(main_);
            ASSERT_TRUE(driver.Picker()) << name;
            if (movedIn) {
                ASSERT_TRUE(driver.GoTo(folder_.path())) << name;
                driver.DoubleClick(driver.Row(QStringLiteral("Deeper")));
                ASSERT_TRUE(driver.Row(QStringLiteral("Inner.veilwork.json"))) << name;
            } else {
                ASSERT_TRUE(driver.GoTo(PathOf("Deeper"))) << name;
            }
            ASSERT_TRUE(WaitUntil([&] { return !driver.Highlighted().isEmpty(); })) << name;
            const QString highlighted = driver.Highlighted();
            if (!movedIn) {
                EXPECT_EQ(highlighted, QStringLiteral("Inner.veilwork.json")) << name;
            }
            if (enter)
                driver.Key(Qt::Key_Return);
            else
                driver.Click(driver.AcceptButton());
            EXPECT_EQ(PathFrom(picked), QDir(PathOf("Deeper")).filePath(highlighted)) << name;
            if (!picked.isFinished())
                Dismiss();
            ASSERT_TRUE(WaitUntil([&] { return picker_.Showing() == nullptr; })) << name;
        }
}

}  // namespace
}  // namespace Vantrel::Desktop::Tests
