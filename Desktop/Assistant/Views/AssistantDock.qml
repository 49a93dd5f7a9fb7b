import QtQuick
import QtQuick.Controls
import Vantrel.Desktop
import Vantrel.Desktop.Assistant

// The assistant at the right edge of the main window: a handle on its left
// edge that makes it wider or narrower (the width is kept for the next
// start), and its panel, which can pop out into a window of its own and
// comes back when that window closes. Hiding the dock closes that window.
Item {
    id: dock
    objectName: "AssistantDock"

    property AssistantViewModel assistant
    readonly property AssistantDockViewModel dockViewModel: dockState

    width: dockState.isPoppedOut ? 0 : dockState.width
    implicitWidth: width

    AssistantDockViewModel {
        id: dockState
        assistant: dock.assistant
    }

    onVisibleChanged: {
        if (!visible)
            dockState.close()
    }

    Rectangle {
        id: frame
        objectName: "Frame"
        anchors.fill: parent
        visible: !dockState.isPoppedOut
        color: Theme.window

        Rectangle {
            objectName: "FrameLine"
            width: 1
            height: parent.height
            color: Theme.line
        }

        MouseArea {
            id: handle
            objectName: "Handle"
            width: 6
            height: parent.height
            hoverEnabled: true
            cursorShape: Qt.SizeHorCursor
            ToolTip.text: dock.assistant ? dock.assistant.texts.resizeTip : ""
            ToolTip.visible: containsMouse && !pressed
            ToolTip.delay: 1000
            property real pressX: 0
            onPressed: mouse => pressX = mouse.x
            onPositionChanged: mouse => {
                if (pressed)
                    dockState.drag(mouse.x - pressX, dock.Window.window ? dock.Window.window.width : 0)
            }
            onReleased: dockState.endDrag()
            onCanceled: dockState.endDrag()

            Rectangle {
                anchors.fill: parent
                color: handle.pressed ? Theme.mid : handle.containsMouse ? Theme.line : "transparent"
            }
        }

        AssistantPanel {
            id: panel
            objectName: "Panel"
            x: handle.width
            width: parent.width - handle.width
            height: parent.height
            viewModel: dock.assistant
            canPopOut: true
            onPopOutRequested: dockState.popOut(dock.Window.window)
        }
    }
}
