import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// A text of the user's data (a name, a type, a cell of the preview) that is
// cut with a trailing ellipsis where it does not fit, the whole text in a
// tool tip on hover. Only such texts are cut: every other text wraps or is
// given the room it needs.
Label {
    id: cut
    // Says that the cut is on purpose; the window tests let only these be cut.
    readonly property bool cutWithEllipsis: true

    elide: Text.ElideRight
    ToolTip.text: cut.text
    ToolTip.visible: hover.hovered && cut.truncated
    ToolTip.delay: 600

    HoverHandler {
        id: hover
    }
}
