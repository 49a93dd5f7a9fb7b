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

    // The window's own menu bar, as the application's main window has it.
    Component {
        id: barWindow
        VantrelWindow {
            id: barWin
            width: 500
            height: 300
            visible: true
            property alias bar: bar
            property alias box: box
            property alias file: fileMenu
            property alias more: moreMenu
            header: WindowMenuBar {
                id: bar
                VantrelMenu {
                    id: fileMenu
                    title: "&File"
                    GestureMenuItem { text: "Open" }
                    Menu {
                        id: moreMenu
                        title: "More"
                        GestureMenuItem { text: "Deep" }
                    }
                }
                VantrelMenu {
                    title: "&Edit"
                    GestureMenuItem { text: "Copy" }
                }
                VantrelMenu {
                    title: "&Help"
                    GestureMenuItem { text: "About" }
                }
            }
            TextField {
                id: box
                y: 100
                width: 200
                focus: true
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

        // The title of the one menu on show ("" for none): one at most shows.
        function shown(w) {
            const open = []
            for (let i = 0; i < w.bar.menus.length; ++i)
                if (w.bar.menus[i].visible)
                    open.push(w.bar.menus[i].title)
            return open.join(" and ")
        }

        // Alt with a title's underlined letter opens its menu, from a text
        // box too (which takes no letter of it); Left and Right open the
        // menu beside the open one, round from the last to the first; Right
        // on an item with a submenu opens the submenu, and in that submenu
        // goes on along the bar; Escape closes.
        function test_theMenuBarIsWalkedFromTheKeys() {
            const w = createTemporaryObject(barWindow, root)
            w.requestActivate()
            tryVerify(() => w.active && w.box.activeFocus)
            Probe.keyClick(w, Qt.Key_E, Qt.AltModifier)
            tryVerify(() => shown(w) === "&Edit")
            compare(w.box.text, "")
            const walk = [[Qt.Key_Right, "&Help"], [Qt.Key_Right, "&File"], [Qt.Key_Left, "&Help"],
                          [Qt.Key_Left, "&Edit"], [Qt.Key_Left, "&File"]]
            for (const [key, then] of walk) {
                Probe.keyClick(w, key)
                tryVerify(() => shown(w) === then, 5000, then)
            }
            // Down to the submenu's item: Right opens the submenu.
            Probe.keyClick(w, Qt.Key_Down)
            Probe.keyClick(w, Qt.Key_Down)
            tryVerify(() => w.file.currentIndex === 1)
            Probe.keyClick(w, Qt.Key_Right)
            tryVerify(() => w.more.opened)
            compare(shown(w), "&File")
            Probe.keyClick(w, Qt.Key_Right)
            tryVerify(() => shown(w) === "&Edit" && !w.more.visible)
            Probe.keyClick(w, Qt.Key_H, Qt.AltModifier)
            tryVerify(() => shown(w) === "&Help")
            Probe.keyClick(w, Qt.Key_Escape)
            tryVerify(() => shown(w) === "")
            Probe.keyClick(w, Qt.Key_F, Qt.AltModifier)
            tryVerify(() => shown(w) === "&File")
            Probe.keyClick(w, Qt.Key_Escape)
            tryVerify(() => shown(w) === "")
            compare(w.box.text, "")
        }

        function test_anExportedMenuGetsNoBindings() {
            const w = open("c.", true)
            Probe.keyClick(w, Qt.Key_O, Qt.ControlModifier)
            compare(Probe.runs("c.open"), 0)
        }
    }
}
