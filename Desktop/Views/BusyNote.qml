import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop

// A "working" indicator with an optional text. Inside a window with a
// status bar it collapses and the bar shows its text.
BusyNoteBase {
    id: root

    implicitWidth: root.collapsed ? 0 : body.implicitWidth
    implicitHeight: root.collapsed ? 0 : body.implicitHeight

    RowLayout {
        id: body
        objectName: "Body"
        anchors.fill: parent
        visible: !root.collapsed
        spacing: 10

        ProgressBar {
            indeterminate: true
            Layout.preferredWidth: 90
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignVCenter
        }
        MutedText {
            objectName: "Note"
            text: root.text
            visible: root.noteVisible
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
