import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// A radio button whose ring and dot take the theme's colours, so that the
// chosen one reads clearly in light and dark alike.
RadioButton {
    id: control

    indicator: Rectangle {
        objectName: "Ring"
        implicitWidth: 16
        implicitHeight: 16
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 8
        color: Theme.base
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Theme.text
                    : control.checked ? (control.enabled ? Theme.accent : Theme.mid)
                    : control.hovered ? Theme.text : Theme.mutedText

        Rectangle {
            objectName: "Dot"
            anchors.centerIn: parent
            width: 8
            height: 8
            radius: 4
            color: control.enabled ? Theme.accent : Theme.mid
            visible: control.checked
        }
    }
}
