import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop

// A menu item that runs a view model's command and shows its key gesture;
// MenuKeys turns the gesture into a shortcut of the window.
VantrelMenuItem {
    id: item

    property CommandBase command: null
    property var commandParameter
    property string gesture: ""

    onTriggered: if (command) command.execute(commandParameter)

    contentItem: RowLayout {
        spacing: 24
        Label {
            text: item.text
            color: item.enabled ? Theme.text : Theme.mutedText
            Layout.fillWidth: true
        }
        MutedText {
            text: item.gesture
            visible: item.gesture.length > 0
        }
    }
}
