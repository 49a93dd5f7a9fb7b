import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// Every tab: font size 16, at least 40 high, 12 on either side. The current
// tab is marked by a bar in the accent colour along its foot, which stands
// out from the other tabs and the window in light and dark alike (Fusion's
// own tabs differ by a shade only); the tab under the pointer is tinted.
TabButton {
    id: tab
    font.pixelSize: 16
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    implicitHeight: Math.max(40, implicitContentHeight)

    background: Rectangle {
        color: tab.hovered && !tab.checked ? Theme.chrome : Theme.transparentWhite
        Rectangle {
            objectName: "CurrentTabMark"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 3
            color: Theme.accent
            visible: tab.checked
        }
    }
}
