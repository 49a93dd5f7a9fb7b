import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// Style class "row": a line below, and the hover colour over its whole area.
Pane {
    id: row
    leftPadding: 12
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6 + 1
    hoverEnabled: true
    background: Rectangle {
        color: row.hovered ? Theme.chrome : Theme.transparentWhite
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.line
        }
    }
}
