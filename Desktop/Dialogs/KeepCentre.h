#pragma once
// A dialog that sizes its height to its content grows and shrinks about its
// vertical centre: when its height changes after it has opened, it moves up
// by half the change (down when it shrinks), never above the top of its
// screen's working area.

class QQuickWindow;

namespace Vantrel::Desktop::Dialogs::KeepCentre {

// The device pixels to move up when the height changes from `from` to `to`
// (device-independent pixels) at `scale`: half the change, rounded to a
// whole pixel with halves to even, held within the int range.
int Shift(double from, double to, double scale);

// Keeps `window`'s centre from now on.
void Attach(QQuickWindow* window);

}  // namespace Vantrel::Desktop::Dialogs::KeepCentre
