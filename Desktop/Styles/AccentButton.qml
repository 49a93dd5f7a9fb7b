import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// The main button of a window ("accent"): filled with the accent colour.
Button {
    id: button
    highlighted: true
    palette.buttonText: Theme.accentText
    background: Rectangle {
        implicitWidth: 80
        implicitHeight: 24
        radius: 2
        color: !button.enabled ? Theme.mid
             : button.down ? Theme.accentPressed
             : button.hovered ? Theme.accentHover
             : Theme.accent
        border.color: button.visualFocus ? Theme.text : Theme.accentBorder
        border.width: button.visualFocus ? 2 : 1
    }
}
