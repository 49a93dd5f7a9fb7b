import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// Style class "header": a band with a line below.
Pane {
    leftPadding: 4
    topPadding: 4
    rightPadding: 12
    bottomPadding: 4 + 1
    background: Rectangle {
        color: Theme.chrome
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.line
        }
    }
}
