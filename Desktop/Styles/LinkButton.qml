import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// A hyperlink: the link colour, underlined under the pointer.
AbstractButton {
    id: link
    padding: 0
    hoverEnabled: true
    contentItem: Label {
        text: link.text
        color: Theme.link
        font.underline: link.hovered || link.visualFocus
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
