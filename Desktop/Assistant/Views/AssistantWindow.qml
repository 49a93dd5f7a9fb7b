import QtQuick
import QtQuick.Controls
import Vantrel.Desktop
import Vantrel.Desktop.Assistant

// The assistant in a window of its own, beside the tool. Dock closes it,
// and the panel goes back into the dock.
VantrelWindow {
    id: window
    objectName: "AssistantWindow"

    required property DialogSession dialog
    required property AssistantViewModel assistant

    title: assistant.texts.windowTitle
    width: 520
    height: 720
    minimumWidth: 320
    minimumHeight: 400

    AssistantPanel {
        objectName: "Panel"
        anchors.fill: parent
        viewModel: window.assistant
        canDock: true
        onDockRequested: window.dialog.close()
    }
}
