// Every text of every window and menu reads whole, at the main window's
// opening size and at its smallest: texts wrap, rows grow or columns widen,
// and a long status message shows whole. Only the texts that show the
// user's data cut with an ellipsis (a name in a list, a cell of the preview)
// are cut, and they say so (`cutWithEllipsis`).

#include "tests/App/TextFit.h"
#include "tests/App/WindowTour.h"

#include "Desktop/Themes/Theme.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

namespace Vantrel::App::Tests {
namespace {

using Desktop::Themes::Theme;
using Desktop::Themes::ThemeVariant;

TEST(TextFitTest, EveryWindowAndMenuReadsWholeAtTheOpeningAndTheSmallestSize) {
    Theme::Instance().SetRequestedVariant(ThemeVariant::Light);
    const auto restore = qScopeGuard([] { Theme::Instance().SetRequestedVariant(ThemeVariant::Default); });
    WindowTour tour;
    QStringList faults;
    QStringList stops;
    for (const QSize size : {WindowTour::Opening, WindowTour::Smallest}) {
        const QString at = QStringLiteral("%1x%2 ").arg(size.width()).arg(size.height());
        tour.Walk(size, [&](QQuickWindow* window, const QString& stop) {
            stops << at + stop;
            for (const QString& fault : TextFaults(window))
                faults << at + stop + QStringLiteral(": ") + fault;
        });
    }
    EXPECT_GE(stops.size(), 60) << stops.join(u'\n').toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " texts do not read whole:\n" << faults.join(u'\n').toStdString();
}

}  // namespace
}  // namespace Vantrel::App::Tests
