import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// A menu item that runs a view model's command and shows its key gesture;
// MenuKeys turns the gesture into a shortcut of the window.
VantrelMenuItem {
    id: item

    property CommandBase command: null
    property var commandParameter
    property string gesture: ""

    onTriggered: if (command) command.execute(commandParameter)

    // The text at the left, the gesture at the right, 24 apart at least
    // (placed by anchors: a layout here can keep a width it worked out
    // before the menu's font reached the text, Qt 6.4).
    contentItem: Item {
        implicitWidth: label.implicitWidth + (gestureText.visible ? 24 + gestureText.implicitWidth : 0)
        implicitHeight: Math.max(label.implicitHeight, gestureText.implicitHeight)
        Label {
            id: label
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            color: item.textColor
        }
        MutedText {
            id: gestureText
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: item.gesture
            color: item.mutedColor
            visible: item.gesture.length > 0
        }
    }
}
