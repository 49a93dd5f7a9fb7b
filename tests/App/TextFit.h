#pragma once
// What a user cannot read whole in a window, found from its items: a text
// cut short with an ellipsis, a text that runs past its own box or the
// control it belongs to, a text cut off by a clipping item (a list, a
// scroll area) in a direction that item does not scroll, and a text that
// overlaps another text or a control. Menus, drop-downs and other popups
// open in the window are looked at too, each against itself.
//
// The texts that show the user's data cut with an ellipsis on purpose (a
// name in a list, a cell of the preview) say so with the QML property
// `cutWithEllipsis: true` (see the CutText component); only their own cut
// is let be.

#include <QRectF>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

namespace Vantrel::App::Tests {

// One line a fault: what the text says, where it is (the objectNames of the
// items that hold it), and what is wrong with it. Empty when every text on
// show reads whole. The window should have settled (WindowTour's Settle).
QStringList TextFaults(QQuickWindow* window);

// What an item says and where it is, for a fault's line: "the text" in
// MainWindow/WorkspaceArea/ColumnRow_Email; a control by its class.
QString Describe(const QQuickItem* item);

// The part of `item` on show in its window: what every clipping item above
// it (a list, a scroll area) and the window leave of it.
QRectF OnShow(const QQuickItem* item);

}  // namespace Vantrel::App::Tests
