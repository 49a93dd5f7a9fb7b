import QtQuick
import QtQuick.Controls
import QtTest
import Vantrel.Desktop
import VantrelTest
import "../../support/qml"

// The layer's dialogs as the dialog host opens them: what Enter, Escape,
// the buttons and the title bar answer, and the theme switching live when
// the settings dialog saves.
Item {
    id: root
    width: 400
    height: 300

    Component {
        id: ownerWindow
        VantrelWindow {
            width: 700
            height: 500
            visible: true
        }
    }

    SignalSpy {
        id: closed
        signalName: "Closed"
    }

    ViewTestCase {
        name: "Dialogs"
        when: windowShown

        property var owner: null

        function init() {
            owner = createTemporaryObject(ownerWindow, root)
            verify(owner)
            tryVerify(() => owner.visible)
            closed.clear()
        }

        // Opens a dialog through `open(owner)` and waits until it shows.
        function show(open) {
            const session = open(owner)
            verify(session)
            closed.target = session
            const window = Probe.windowOf(session)
            verify(window)
            tryVerify(() => window.visible && window.active && window.activeFocusItem)
            return window
        }

        function answer() {
            tryCompare(closed, "count", 1)
            return closed.signalArguments[0][0]
        }

        function part(window, name) {
            const found = findChild(window.contentItem, name)
            verify(found, name)
            return found
        }

        function test_confirm_data() {
            return [
                { tag: "Enter", key: Qt.Key_Return, expected: false },
                { tag: "keypad Enter", key: Qt.Key_Enter, expected: false },
                { tag: "Escape", key: Qt.Key_Escape, expected: false },
                { tag: "Enter on a focused No", focus: "NoButton", key: Qt.Key_Return, expected: false },
                { tag: "Enter on a focused Yes", focus: "YesButton", key: Qt.Key_Return, expected: true },
                { tag: "Space on a focused Yes", focus: "YesButton", key: Qt.Key_Space, expected: true },
                { tag: "Escape on a focused Yes", focus: "YesButton", key: Qt.Key_Escape, expected: false },
                { tag: "Yes clicked", click: "YesButton", expected: true },
                { tag: "No clicked", click: "NoButton", expected: false },
                { tag: "closed by its title bar", close: true, expected: false },
            ]
        }

        function test_confirm(data) {
            const window = show(o => Probe.openConfirm(o, "Keep it?", "The test failed."))
            compare(window.title, "Vantrel")
            compare(part(window, "QuestionText").text, "Keep it?")
            compare(part(window, "DetailText").text, "The test failed.")
            if (data.focus)
                part(window, data.focus).forceActiveFocus()
            if (data.click)
                click(part(window, data.click))
            else if (data.close)
                window.close()
            else
                Probe.keyClick(window, data.key)
            compare(answer(), data.expected)
            tryVerify(() => !window.visible)
        }

        function test_aboutAndCrashWindowsCloseOnEnterAndEscape_data() {
            return [
                { tag: "about, Enter", open: o => Probe.openAbout(o), key: Qt.Key_Return },
                { tag: "about, Escape", open: o => Probe.openAbout(o), key: Qt.Key_Escape },
                { tag: "crash, Enter", open: o => Probe.openCrash(o, false), key: Qt.Key_Return },
                { tag: "crash last time, Escape", open: o => Probe.openCrash(o, true), key: Qt.Key_Escape },
            ]
        }

        function test_aboutAndCrashWindowsCloseOnEnterAndEscape(data) {
            const window = show(data.open)
            Probe.keyClick(window, data.key)
            compare(answer(), false)
            tryVerify(() => !window.visible)
        }

        function test_aFocusedButtonTakesEnterInsteadOfClose() {
            const window = show(o => Probe.openCrash(o, false))
            const status = part(window, "StatusText")
            compare(status.text, "")
            part(window, "CopyButton").forceActiveFocus()
            Probe.keyClick(window, Qt.Key_Return)
            compare(status.text, "Copied.")
            compare(closed.count, 0)
            verify(window.visible)
            Probe.keyClick(window, Qt.Key_Escape)
            compare(answer(), false)
        }

        function test_savingTheSettingsSwitchesTheThemeAtOnce() {
            Probe.saveSettings("Light")
            verify(!Theme.dark)
            const light = owner.color.toString()

            // Escape leaves the stored theme and the colours as they were.
            let window = show(o => Probe.openSettings(o))
            let themes = part(window, "ThemeBox")
            compare(themes.currentText, "Light")
            themes.forceActiveFocus()
            Probe.keyClick(window, Qt.Key_Down)
            compare(themes.currentText, "Dark")
            verify(!Theme.dark)
            Probe.keyClick(window, Qt.Key_Escape)
            compare(answer(), false)
            compare(Probe.storedTheme(), "Light")
            verify(!Theme.dark)

            // Enter saves, and every open window turns dark at once.
            closed.clear()
            window = show(o => Probe.openSettings(o))
            themes = part(window, "ThemeBox")
            themes.forceActiveFocus()
            Probe.keyClick(window, Qt.Key_Down)
            Probe.keyClick(window, Qt.Key_Return)
            compare(answer(), true)
            compare(Probe.storedTheme(), "Dark")
            verify(Theme.dark)
            verify(owner.color.toString() !== light)
            compare(owner.color, Theme.window)
            compare(owner.palette.windowText, Theme.text)

            Probe.saveSettings("Light")
            compare(owner.color.toString(), light)
        }

        // An open drop-down list takes Enter and Escape for itself.
        function test_anOpenDropDownKeepsEnterAndEscape() {
            Probe.saveSettings("Light")
            const window = show(o => Probe.openSettings(o))
            const themes = part(window, "ThemeBox")
            themes.forceActiveFocus()
            Probe.keyClick(window, Qt.Key_Space)
            tryVerify(() => themes.popup.opened)
            Probe.keyClick(window, Qt.Key_Escape)
            tryVerify(() => !themes.popup.visible)
            compare(closed.count, 0)
            verify(window.visible)

            Probe.keyClick(window, Qt.Key_Space)
            tryVerify(() => themes.popup.opened)
            Probe.keyClick(window, Qt.Key_Down)
            Probe.keyClick(window, Qt.Key_Return)
            tryVerify(() => !themes.popup.visible)
            compare(themes.currentText, "Dark")
            compare(closed.count, 0)
            compare(Probe.storedTheme(), "Light")

            Probe.keyClick(window, Qt.Key_Return)
            compare(answer(), true)
            compare(Probe.storedTheme(), "Dark")
        }

        function cleanupTestCase() {
            Probe.saveSettings("System")
        }
    }
}
