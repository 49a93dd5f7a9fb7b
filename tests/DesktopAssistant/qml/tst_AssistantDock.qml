import QtQuick
import QtQuick.Controls
import QtTest
import Vantrel.Desktop
import Vantrel.Desktop.Assistant
import VantrelTest
import "../../support/qml"

// The dock at the right edge of a window: the width it starts with, the
// handle that drags it and keeps its width, and the pop-out window that
// takes the panel and gives it back.
Item {
    id: root
    width: 400
    height: 300

    Component {
        id: mainWindow
        VantrelWindow {
            property alias dock: dock
            width: 1280
            height: 700
            visible: true
            Item {
                id: tool
                anchors.left: parent.left
                anchors.right: dock.left
                height: parent.height
            }
            AssistantDock {
                id: dock
                anchors.right: parent.right
                height: parent.height
            }
        }
    }

    ViewTestCase {
        name: "AssistantDock"
        when: windowShown

        property var window: null

        function open(widthFile) {
            Probe.writeDockWidth(widthFile)
            window = createTemporaryObject(mainWindow, root)
            window.dock.assistant = Probe.assistant(true)
            tryVerify(() => window.visible && window.active)
            return window.dock
        }

        function part(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }

        function cleanup() {
            compare(Probe.misses(), [])
        }

        function test_startWidth_data() {
            return [
                { tag: "no file", file: null, width: 400 },
                { tag: "512", file: "512", width: 512 },
                { tag: "512.4 until the next drag", file: "512.4", width: 512.4 },
                { tag: "250 is too narrow", file: "250", width: 400 },
                { tag: "no number", file: "wide", width: 400 },
                { tag: "wider than the window", file: "5000", width: 5000 },
            ]
        }

        function test_startWidth(data) {
            const dock = open(data.file)
            compare(dock.width, data.width)
            verify(part(dock, "Frame").visible)
        }

        function test_dragTheHandle_data() {
            return [
                { tag: "wider", dx: -100, width: 500, saved: "500" },
                { tag: "narrower", dx: 60, width: 340, saved: "340" },
                { tag: "not under 300", dx: 400, width: 300, saved: "300" },
                { tag: "not over the window less 360", dx: -2000, width: 920, saved: "920" },
            ]
        }

        function test_dragTheHandle(data) {
            const dock = open(null)
            const handle = part(dock, "Handle")
            mousePress(handle, 3, 100)
            // In steps, as a hand drags.
            const steps = 4
            for (let i = 1; i <= steps; ++i)
                mouseMove(handle, 3 + data.dx / steps, 100)
            mouseRelease(handle, 3 + data.dx / steps, 100)
            tryCompare(dock, "width", data.width)
            compare(Probe.dockWidth(), data.saved)
        }

        function test_popOutAndDockBack() {
            const dock = open("480")
            const panel = part(dock, "Panel")
            click(part(panel, "PopOutButton"))
            tryVerify(() => dock.dockViewModel.isPoppedOut)
            compare(dock.width, 0)
            verify(!part(dock, "Frame").visible)
            const popped = Probe.poppedOut(dock.dockViewModel)
            verify(popped)
            tryVerify(() => popped.visible)
            compare(popped.title, "Vantrel AI Assistant")
            compare(popped.width, 520)
            compare(popped.height, 720)
            compare(popped.transientParent, window)
            const windowPanel = part(popped.contentItem, "Panel")
            compare(windowPanel.viewModel, dock.assistant)
            verify(part(windowPanel, "DockButton").visible)
            verify(!part(windowPanel, "PopOutButton").visible)

            // Asking again brings the same window forward.
            dock.dockViewModel.popOut(window)
            compare(Probe.poppedOut(dock.dockViewModel), popped)

            click(part(windowPanel, "DockButton"))
            tryVerify(() => !dock.dockViewModel.isPoppedOut)
            compare(dock.width, 480)
            verify(part(dock, "Frame").visible)
        }

        function test_closingThePoppedOutWindowDocksToo() {
            const dock = open(null)
            click(part(part(dock, "Panel"), "PopOutButton"))
            tryVerify(() => dock.dockViewModel.isPoppedOut)
            Probe.poppedOut(dock.dockViewModel).close()
            tryVerify(() => !dock.dockViewModel.isPoppedOut)
            compare(dock.width, 400)
        }

        function test_hidingTheDockClosesThePoppedOutWindow() {
            const dock = open(null)
            click(part(part(dock, "Panel"), "PopOutButton"))
            tryVerify(() => dock.dockViewModel.isPoppedOut)
            const popped = Probe.poppedOut(dock.dockViewModel)
            dock.visible = false
            tryVerify(() => !dock.dockViewModel.isPoppedOut)
            verify(!popped.visible)
            dock.visible = true
            compare(dock.width, 400)
        }
    }
}
