// Every text of every window and menu reads whole, at the main window's
// opening size and at its smallest, in the light and the dark theme: texts
// wrap, rows grow or columns widen, and a long status message shows whole.
// Only the texts that show the user's data cut with an ellipsis (a name in a
// list, a cell of the preview) are cut, and they say so (`cutWithEllipsis`).

#include "tests/App/AppDriver.h"
#include "tests/App/TextFit.h"
#include "tests/App/WindowTour.h"

#include "Desktop/Themes/Theme.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <iostream>

namespace Vantrel::App::Tests {
namespace {

using Desktop::Themes::Theme;
using Desktop::Themes::ThemeVariant;

TEST(TextFitTest, EveryWindowAndMenuReadsWholeAtTheOpeningAndTheSmallestSize) {
    const auto restore = qScopeGuard([] { Theme::Instance().SetRequestedVariant(ThemeVariant::Default); });
    WindowTour tour;
    QStringList faults;
    QStringList stops;
    for (const ThemeVariant theme : {ThemeVariant::Light, ThemeVariant::Dark}) {
        Theme::Instance().SetRequestedVariant(theme);
        for (const QSize size : {WindowTour::Opening, WindowTour::Smallest}) {
            const QString at = QStringLiteral("%1 %2x%3 ")
                                   .arg(QLatin1String(theme == ThemeVariant::Dark ? "dark" : "light"))
                                   .arg(size.width())
                                   .arg(size.height());
            tour.Walk(size, [&](QQuickWindow* window, const QString& stop) {
                stops << at + stop;
                for (const QString& fault : TextFaults(window))
                    faults << at + stop + QStringLiteral(": ") + fault;
            });
        }
    }
    EXPECT_GE(stops.size(), 120) << stops.join(u'\n').toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " texts do not read whole:\n" << faults.join(u'\n').toStdString();
}

// Every window takes the size its content asks for, as the display holds it
// (under a window manager, what the manager granted), at every stop of the
// tour: a dialog whose content grew while it was open (the databases listed,
// an error shown) included. A dialog that may not be as tall as its content
// scrolls it. The sizes asked and got are printed, one line a stop.
TEST(TextFitTest, EveryWindowTakesTheSizeItsContentAsksFor) {
    WindowTour tour;
    QStringList faults;
    QStringList sizes;
    const auto text = [](QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); };
    for (const QSize size : {WindowTour::Opening, WindowTour::Smallest}) {
        tour.Walk(size, [&](QQuickWindow* window, const QString& stop) {
            const QString at = text(size) + u' ' + stop;
            const bool fits = AppDriver::WaitForAskedSize(window);
            const QSize asked = AppDriver::AskedSize(window);
            const QSize shown = AppDriver::ShownSize(window);
            const QVariant content = window->property("contentHeight");
            sizes << QStringLiteral("%1: asked %2, got %3").arg(at, text(asked), text(shown)) +
                         (content.isValid() ? QStringLiteral(" (content %1 high)").arg(content.toInt()) : QString());
            if (!fits)
                faults << QStringLiteral("%1 asked for %2 and got %3").arg(at, text(asked), text(shown));
            if (content.isValid() && content.toInt() > asked.height() &&
                !AppDriver::Property(window, QStringLiteral("DialogScroller"), "interactive").toBool())
                faults << at + QStringLiteral(" is shorter than its content and does not scroll it");
        });
    }
    std::cout << sizes.join(u'\n').toStdString() << std::endl;
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// The part of the item called `name` that shows in `window`: what every
// item above it that clips leaves of it; empty when there is none on show.
QRectF OnShow(QQuickWindow* window, const QString& name) {
    const QList<QQuickItem*> named = AppDriver::FindAll(window, name);
    return named.isEmpty() ? QRectF() : Tests::OnShow(named.first());
}

// The selected table's columns and its preview have room for a few rows
// once the workspace is scrolled to them, at the smallest size too (where
// the detail goes under the tables), not a row at a time.
TEST(TextFitTest, TheSelectedTablesColumnsAndPreviewShowSeveralRowsAtEitherSize) {
    constexpr double FewRows = 200;
    WindowTour tour;
    QStringList cramped;
    for (const QSize size : {WindowTour::Opening, WindowTour::Smallest}) {
        tour.Walk(size, [&](QQuickWindow* window, const QString& stop) {
            const QString shows = stop == u"workspace-orders" ? QStringLiteral("ColumnList")
                                  : stop == u"workspace-preview" ? QStringLiteral("PreviewGrid")
                                                                 : QString();
            if (shows.isEmpty())
                return;
            const double height = OnShow(window, shows).height();
            if (height < FewRows)
                cramped << QStringLiteral("%1x%2 %3: %4 shows %5 px down")
                               .arg(size.width())
                               .arg(size.height())
                               .arg(stop, shows)
                               .arg(height);
        });
    }
    EXPECT_TRUE(cramped.isEmpty()) << cramped.join(u'\n').toStdString();
}

}  // namespace
}  // namespace Vantrel::App::Tests
