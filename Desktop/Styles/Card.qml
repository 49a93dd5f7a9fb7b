import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// Style class "card".
Pane {
    padding: 16
    background: Rectangle {
        color: "transparent"
        border.color: Theme.line
        border.width: 1
        radius: 6
    }
}
