import QtQuick
import QtQuick.Controls
import QtTest
import Vantrel.Desktop
import VantrelTest

Item {
    id: root
    width: 400
    height: 300
    property bool ranByName: false

    Component {
        id: menuWindow
        VantrelWindow {
            id: window
            property string prefix
            property bool exportedMenu: false
            width: 400
            height: 300
            visible: true
            menuBar: MenuBar {
                property bool exported: window.exportedMenu
                Menu {
                    title: "File"
                    GestureMenuItem { text: "Open"; gesture: "Ctrl+O"; command: Probe.command(window.prefix + "open", true) }
                    GestureMenuItem {
                        text: "Disabled"; gesture: "Ctrl+D"; enabled: false
                        command: Probe.command(window.prefix + "disabled", true)
                    }
                    GestureMenuItem { text: "No command"; gesture: "Ctrl+N" }
                    GestureMenuItem { text: "Cannot"; gesture: "Ctrl+K"; command: Probe.command(window.prefix + "cannot", false) }
                    GestureMenuItem { text: "No gesture"; command: Probe.command(window.prefix + "plain", true) }
                    // Something that looks like a command but is none: not run.
                    MenuItem {
                        text: "Look-alike"
                        property string gesture: "Ctrl+J"
                        property QtObject command: QtObject {
                            property bool canExecute: true
                            function execute() { root.ranByName = true }
                        }
                    }
                    MenuSeparator { }
                    Menu {
                        title: "More"
                        GestureMenuItem {
                            text: "Deep"; gesture: "Ctrl+Shift+E"
                            command: Probe.command(window.prefix + "deep", true)
                        }
                    }
                }
                Menu {
                    title: "Help"
                    GestureMenuItem { text: "About"; gesture: "F1"; command: Probe.command(window.prefix + "about", true) }
                }
            }
        }
    }

    TestCase {
        name: "MenuKeys"
        when: windowShown

        function open(prefix, exported) {
            const window = createTemporaryObject(menuWindow, root, { prefix: prefix, exportedMenu: exported })
            verify(window)
            Probe.attachMenuKeys(window)
            window.requestActivate()
            tryVerify(() => window.active)
            return window
        }

        function test_gesturesRunTheirItemsCommandsWhenTheyCan() {
            const w = open("a.", false)
            Probe.keyClick(w, Qt.Key_O, Qt.ControlModifier)
            compare(Probe.runs("a.open"), 1)
            Probe.keyClick(w, Qt.Key_E, Qt.ControlModifier | Qt.ShiftModifier)
            compare(Probe.runs("a.deep"), 1)           // inside a submenu
            Probe.keyClick(w, Qt.Key_F1)
            compare(Probe.runs("a.about"), 1)          // in the second menu
            Probe.keyClick(w, Qt.Key_D, Qt.ControlModifier)
            compare(Probe.runs("a.disabled"), 0)       // the item is disabled
            Probe.keyClick(w, Qt.Key_K, Qt.ControlModifier)
            compare(Probe.runs("a.cannot"), 0)         // the command cannot run
            Probe.keyClick(w, Qt.Key_N, Qt.ControlModifier)   // no command: nothing happens
            compare(Probe.runs("a.plain"), 0)
            Probe.keyClick(w, Qt.Key_J, Qt.ControlModifier)   // not a command object: not run
            verify(!root.ranByName)
        }

        function test_showingTheWindowAgainDoesNotDoubleTheBindings() {
            const w = open("b.", false)
            w.visible = false
            w.visible = true
            w.requestActivate()
            tryVerify(() => w.active)
            Probe.keyClick(w, Qt.Key_O, Qt.ControlModifier)
            compare(Probe.runs("b.open"), 1)
        }

        function test_anExportedMenuGetsNoBindings() {
            const w = open("c.", true)
            Probe.keyClick(w, Qt.Key_O, Qt.ControlModifier)
            compare(Probe.runs("c.open"), 0)
        }
    }
}
