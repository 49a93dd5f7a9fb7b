// What a user reads in the application's windows, on every stop of the
// window tour: every text of every row of a menu or drop-down, the row on
// the highlight and the others, in the light and the dark theme; the mark of
// the current tab; and the values of rows, drawn with the glyphs of the
// characters they hold.

#include "tests/App/AppDriver.h"
#include "tests/App/TextFit.h"
#include "tests/App/WindowTour.h"
#include "tests/Desktop/Contrast.h"

#include "Desktop/Themes/Theme.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QScopeGuard>
#include <QSet>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace Vantrel::App::Tests {
namespace {

using Desktop::Tests::MarkContrast;
using Desktop::Tests::PaintedContrast;
using Desktop::Tests::TextOnShow;
using Desktop::Tests::VisibleTexts;
using Desktop::Themes::Theme;
using Desktop::Themes::ThemeVariant;

QString NameOf(ThemeVariant theme) {
    return theme == ThemeVariant::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// The visible items of `window` that `which` takes, depth first (popups,
// which sit in the window's overlay, and list rows included).
QList<QQuickItem*> ItemsOf(QQuickWindow* window, const std::function<bool(QQuickItem*)>& which) {
    QList<QQuickItem*> found;
    const std::function<void(QQuickItem*)> descend = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        if (which(item))
            found << item;
        for (QQuickItem* child : item->childItems())
            descend(child);
    };
    descend(window->contentItem());
    return found;
}

// The rows a user can reach in the menu or drop-down open in `window`:
// its enabled items whose middle is on show.
QList<QQuickItem*> RowsOnShow(QQuickWindow* window) {
    return ItemsOf(window, [](QQuickItem* item) {
        return item->inherits("QQuickMenuItem") && item->isEnabled() &&
               OnShow(item).contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).center());
    });
}

// ---- Menus and drop-downs

// The drop-down whose list is open in `window`, or none (a menu is open).
QQuickItem* OpenDropDown(QQuickWindow* window) {
    const QList<QQuickItem*> open = ItemsOf(window, [](QQuickItem* item) {
        auto* popup = item->inherits("QQuickComboBox") ? item->property("popup").value<QObject*>() : nullptr;
        return popup && popup->property("visible").toBool();
    });
    return open.isEmpty() ? nullptr : open.first();
}

// Every row of each menu and drop-down of the tour (the menu bar's menus,
// the list's menu, the account menu, the rule, generator and language
// lists) is reached in turn with the Down key, as a user walks along them:
// its texts (a command and its key gesture, a generator and its group) read
// at 4.5:1 at least on the highlight, and so do those of the rows beside it.
// Down reaches every row on show, and no hidden one.
// (The keys, not the pointer: Qt Quick's controls take no hover where the
// platform has no hover effects, as offscreen; the highlight is the same.)
TEST(ReadingTest, EveryTextOfEveryMenuRowReadsOnTheHighlightAndOffItInBothThemes) {
    constexpr double Readable = 4.5;
    const auto restore = qScopeGuard([] { Theme::Instance().SetRequestedVariant(ThemeVariant::Default); });
    WindowTour tour;
    QStringList faults;
    QSet<QString> seen;
    std::map<QString, int> highlighted;  // "light menu-file": rows highlighted
    for (const ThemeVariant theme : {ThemeVariant::Light, ThemeVariant::Dark}) {
        Theme::Instance().SetRequestedVariant(theme);
        tour.Walk(WindowTour::Opening, [&](QQuickWindow* window, const QString& stop) {
            const int rows = int(RowsOnShow(window).size());
            if (rows == 0)
                return;
            const QString at = NameOf(theme) + u' ' + stop;
            // Keys go to the active window only.
            Eventually(
                [window] {
                    if (!window->isActive())
                        window->requestActivate();
                    return window->isActive();
                },
                std::chrono::seconds(10));
            // A drop-down walks its list while it has the focus, as after
            // the click that opened it, from its first row; a menu from
            // none.
            QQuickItem* dropDown = OpenDropDown(window);
            if (dropDown) {
                dropDown->forceActiveFocus();
                for (int up = dropDown->property("highlightedIndex").toInt(); up > 0; --up)
                    AppDriver::PressKey(window, Qt::Key_Up);
            }
            QQuickItem* last = nullptr;
            for (int step = 0; step < rows; ++step) {
                if (step > 0 || !dropDown)
                    AppDriver::PressKey(window, Qt::Key_Down);
                QQuickItem* lit = nullptr;
                Eventually(
                    [&] {
                        for (QQuickItem* row : RowsOnShow(window))
                            if (row->property("highlighted").toBool() && row != last)
                                lit = row;
                        return lit != nullptr;
                    },
                    std::chrono::seconds(5));
                if (!lit) {
                    faults << at + QStringLiteral(": Down highlights no further row after %1").arg(step);
                    break;
                }
                last = lit;
                ++highlighted[at];
                Settle(window);
                const QImage shot = window->grabWindow();
                for (QQuickItem* row : RowsOnShow(window)) {
                    std::vector<TextOnShow> texts;
                    VisibleTexts(row, texts);
                    for (const auto& [text, says] : texts) {
                        const double contrast = PaintedContrast(shot, OnShow(text).toAlignedRect());
                        const QString fault =
                            QStringLiteral("%1: \"%2\"%3 reads at %4:1")
                                .arg(at, says, row == lit ? QStringLiteral(" on the highlight") : QString())
                                .arg(contrast, 0, 'f', 2);
                        if (contrast < Readable && !seen.contains(fault)) {
                            seen << fault;
                            faults << fault;
                        }
                    }
                }
            }
        });
    }
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")})
        for (const QString& stop :
             {QStringLiteral("menu-file"), QStringLiteral("menu-scramble"), QStringLiteral("menu-view"),
              QStringLiteral("menu-help"), QStringLiteral("menu-list"), QStringLiteral("menu-account"),
              QStringLiteral("workspace-rules"), QStringLiteral("workspace-generators"),
              QStringLiteral("workspace-languages")})
            EXPECT_GE(highlighted[theme + u' ' + stop], 1) << (theme + u' ' + stop).toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " texts of menu rows do not read:\n"
                                  << faults.join(u'\n').toStdString();
}

// ---- Tabs

// The current tab of the table's detail (Columns or Preview) is told from
// the other one at a look: its mark stands out from the other tab at 3:1 at
// least, in both themes, whichever tab is current.
TEST(ReadingTest, TheCurrentTabsMarkStandsOutInBothThemes) {
    constexpr double Visible = 3.0;
    const auto restore = qScopeGuard([] { Theme::Instance().SetRequestedVariant(ThemeVariant::Default); });
    WindowTour tour;
    QStringList faults;
    std::map<QString, int> looked;  // "light Columns": stops looked at
    for (const ThemeVariant theme : {ThemeVariant::Light, ThemeVariant::Dark}) {
        Theme::Instance().SetRequestedVariant(theme);
        tour.Walk(WindowTour::Opening, [&](QQuickWindow* window, const QString& stop) {
            const QList<QQuickItem*> columns = AppDriver::FindAll(window, QStringLiteral("ColumnsTab"));
            const QList<QQuickItem*> preview = AppDriver::FindAll(window, QStringLiteral("PreviewTab"));
            if (columns.size() != 1 || preview.size() != 1)
                return;
            const auto whole = [](QQuickItem* tab) {
                return OnShow(tab) == tab->mapRectToScene(QRectF(0, 0, tab->width(), tab->height()));
            };
            if (!whole(columns.first()) || !whole(preview.first()))
                return;
            // Not under a menu, a drop-down's list or a picker.
            const QRectF tabs = OnShow(columns.first()) | OnShow(preview.first());
            if (!ItemsOf(window, [&](QQuickItem* item) {
                     return item->inherits("QQuickPopupItem") &&
                            item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).intersects(tabs);
                 }).isEmpty())
                return;
            // The pointer away from the tabs, on the status bar's far end.
            AppDriver::PointAt(window, QPoint(window->width() - 4, window->height() - 4));
            Settle(window);
            QQuickItem* current = columns.first()->property("checked").toBool() ? columns.first() : preview.first();
            QQuickItem* other = current == columns.first() ? preview.first() : columns.first();
            const QImage shot = window->grabWindow();
            const double contrast = MarkContrast(shot, OnShow(current).toAlignedRect(), OnShow(other).toAlignedRect());
            ++looked[NameOf(theme) + u' ' + current->property("text").toString()];
            if (contrast < Visible)
                faults << QStringLiteral("%1 %2: the current tab \"%3\" stands out at %4:1")
                              .arg(NameOf(theme), stop, current->property("text").toString())
                              .arg(contrast, 0, 'f', 2);
        });
    }
    for (const QString& seen : {QStringLiteral("light Columns"), QStringLiteral("light Preview"),
                                QStringLiteral("dark Columns"), QStringLiteral("dark Preview")})
        EXPECT_GE(looked[seen], 1) << seen.toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// ---- Values as they are

// What `font` draws for `text` where a character's own glyph is swapped for
// another (a ligature, or an alternate the font's features put in): "x (at
// 14)"; empty when every character is drawn with the glyph the font maps it
// to. Texts that need more than one font say so.
QString SwappedGlyphs(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine().setLineWidth(100000);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1)
        return QStringLiteral("%1 runs of glyphs").arg(runs.size());
    const QList<quint32> drawn = runs.first().glyphIndexes();
    const QList<quint32> own = runs.first().rawFont().glyphIndexesForString(text);
    if (drawn.size() != own.size())
        return QStringLiteral("%1 glyphs for %2 characters").arg(drawn.size()).arg(own.size());
    QStringList swapped;
    for (qsizetype at = 0; at < own.size(); ++at)
        if (drawn[at] != own[at])
            swapped << QStringLiteral("%1 (at %2)").arg(text[at]).arg(at);
    return swapped.join(QStringLiteral(", "));
}

// Values of the kinds a table holds that a font's features like to dress
// up: an x between digits (the reported fake e-mail address), a colon or a
// hyphen between digits or capitals, an arrow of a hyphen and a ">".
const QStringList ValuesWithLookAlikes = {
    QStringLiteral("rosa.52.4x6duj@example.com"),
    QStringLiteral("Board 2x4, 1920x1080"),
    QStringLiteral("12:30-14:00"),
    QStringLiteral("AB-CD:EF"),
    QStringLiteral("A->B, 3<=4"),
};

// Every text that shows the user's data (the preview's cells, the value
// a Fixed rule writes, names cut with an ellipsis) lays values out with
// the glyphs of the characters they hold, while the same font with its
// features on would swap some (which shows that the check sees a swap).
TEST(ReadingTest, TextsOfTheUsersDataDrawTheCharactersTheValuesHold) {
    WindowTour tour;
    QStringList faults;
    std::map<QString, int> found;      // objectName: items looked at
    QHash<QString, QString> verdicts;  // a font's key: what it swaps
    QSet<QString> told;
    bool featuresSwap = false;
    tour.Walk(WindowTour::Opening, [&](QQuickWindow* window, const QString& stop) {
        const QList<QQuickItem*> data = ItemsOf(window, [](QQuickItem* item) {
            return item->property("cutWithEllipsis").toBool() || item->objectName() == u"CellText" ||
                   item->objectName() == u"ValueBox";
        });
        for (QQuickItem* item : data) {
            ++found[item->objectName()];
            const QFont font = item->property("font").value<QFont>();
            const QString key = font.key() + QString::number(font.styleStrategy());
            if (!verdicts.contains(key)) {
                QStringList swaps;
                for (const QString& value : ValuesWithLookAlikes) {
                    if (const QString swapped = SwappedGlyphs(font, value); !swapped.isEmpty())
                        swaps << u'"' + value + QStringLiteral("\" draws ") + swapped;
                    QFont shaped = font;
                    shaped.setStyleStrategy(QFont::PreferDefault);
                    featuresSwap = featuresSwap || !SwappedGlyphs(shaped, value).isEmpty();
                }
                verdicts.insert(key, swaps.join(QStringLiteral("; ")));
            }
            // One line for each kind of text and font.
            const QString kind = item->objectName().isEmpty() ? QStringLiteral("a name") : item->objectName();
            if (!verdicts[key].isEmpty() && !told.contains(kind + key)) {
                told << kind + key;
                faults << stop + QStringLiteral(": ") + Describe(item) + QStringLiteral(": ") + verdicts[key];
            }
        }
    });
    if (!featuresSwap)
        GTEST_SKIP() << "The interface font swaps no glyph of these values (is Inter installed?).";
    EXPECT_GE(found[QStringLiteral("CellText")], 10);
    EXPECT_GE(found[QStringLiteral("ValueBox")], 1);
    EXPECT_GE(found[QStringLiteral("ColumnName")], 1);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " texts of data swap glyphs:\n"
                                  << faults.join(u'\n').toStdString();
}

}  // namespace
}  // namespace Vantrel::App::Tests
