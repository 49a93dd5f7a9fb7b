import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop

// The status bar along the bottom of a window: the busy indicator and text,
// the current message, and a slot for tools at its right-hand end.
StatusBarBase {
    id: root
    objectName: "Root"

    // The content shown at the right-hand end of the bar.
    property alias tools: toolsSlot.data

    implicitWidth: frame.implicitWidth
    implicitHeight: Math.max(28, frame.implicitHeight)

    Rectangle {
        id: frame
        anchors.fill: parent
        color: Theme.chrome
        implicitWidth: layout.implicitWidth + 24
        implicitHeight: layout.implicitHeight + 7

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: Theme.line
        }

        RowLayout {
            id: layout
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 4
            anchors.bottomMargin: 3
            spacing: 10

            ProgressBar {
                objectName: "Bar"
                indeterminate: true
                visible: root.busy
                Layout.preferredWidth: 90
                Layout.minimumWidth: 0
                Layout.alignment: Qt.AlignVCenter
            }
            // What the window is busy with, and the message: both wrap,
            // and the bar grows to show them whole (a scramble's result or
            // the closing guard's words are read nowhere else).
            Label {
                objectName: "DoingText"
                text: root.doingText
                wrapMode: Text.Wrap
                visible: text.length > 0
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignVCenter
            }
            MutedText {
                id: message
                objectName: "MessageText"
                text: root.message
                horizontalAlignment: Text.AlignRight
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignVCenter
                ToolTip.text: root.message
                ToolTip.visible: messageHover.hovered && root.message.length > 0
                HoverHandler {
                    id: messageHover
                }
            }
            Row {
                id: toolsSlot
                objectName: "Tools"
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }
}
