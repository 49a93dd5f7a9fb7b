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

#include <QStringList>

class QQuickWindow;

namespace Vantrel::App::Tests {

// One line a fault: what the text says, where it is (the objectNames of the
// items that hold it), and what is wrong with it. Empty when every text on
// show reads whole. The window should have settled (WindowTour's Settle).
QStringList TextFaults(QQuickWindow* window);

}  // namespace Vantrel::App::Tests
