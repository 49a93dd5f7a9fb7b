import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// A check box whose box and tick take the theme's colours, so that a ticked
// box reads clearly in light and dark alike: an empty box with a border, a
// box filled with the accent colour holding a tick, or (mixed) the same box
// holding a dash.
CheckBox {
    id: control

    indicator: Rectangle {
        objectName: "Box"
        implicitWidth: 16
        implicitHeight: 16
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 3
        readonly property bool filled: control.checkState !== Qt.Unchecked
        color: filled ? (control.enabled ? Theme.accent : Theme.mid) : Theme.base
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Theme.text
                    : filled ? (control.enabled ? Theme.accentBorder : Theme.mid)
                    : control.hovered ? Theme.text : Theme.mutedText

        PathIcon {
            objectName: "Tick"
            anchors.centerIn: parent
            width: 12
            height: 12
            icon: "IconCheck"
            color: Theme.accentText
            visible: control.checkState === Qt.Checked
        }
        Rectangle {
            objectName: "Dash"
            anchors.centerIn: parent
            width: 8
            height: 2
            radius: 1
            color: Theme.accentText
            visible: control.checkState === Qt.PartiallyChecked
        }
    }
}
