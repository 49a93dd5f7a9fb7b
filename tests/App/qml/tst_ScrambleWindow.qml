import QtQuick
import QtQuick.Controls
import QtTest
import Vantrel.Desktop
import Vantrel.Veilwork
import VantrelTest
import "../../support/qml"

// The scramble confirmation as the dialog host opens it: the name typed in
// any case enables Scramble, and Enter still cancels; Escape and closing
// cancel; only Scramble with a matching name confirms.
Item {
    id: root
    width: 400
    height: 300

    Component {
        id: ownerWindow
        VantrelWindow {
            width: 900
            height: 700
            visible: true
        }
    }

    SignalSpy {
        id: closed
        signalName: "Closed"
    }

    ViewTestCase {
        name: "ScrambleWindow"
        when: windowShown

        property var owner: null

        function init() {
            owner = createTemporaryObject(ownerWindow, root)
            tryVerify(() => owner.visible)
            closed.clear()
        }

        function show(canBackUp) {
            const session = Probe.openConfirmation(owner, "Sales", canBackUp)
            verify(session)
            closed.target = session
            const window = Probe.windowOf(session)
            tryVerify(() => window.visible && window.active && window.activeFocusItem)
            return window
        }

        function part(window, name) {
            const found = findChild(window.contentItem, name)
            verify(found, name)
            return found
        }

        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function cleanup() {
            compare(Probe.takeMisses(), [])
        }

        function test_theNameInAnyCaseEnablesScrambleAndEnterStillCancels() {
            const window = show(true)
            const scramble = part(window, "ScrambleButton")
            const typed = part(window, "TypedBox")
            verify(typed.activeFocus)
            compare(typed.placeholderText, "Sales")
            verify(!scramble.enabled)
            typeText(" sALES")
            tryVerify(() => scramble.enabled)
            keyClick(Qt.Key_Return)
            tryCompare(closed, "count", 1)
            compare(closed.signalArguments[0][0], false)
            verify(!Probe.confirmed())
        }

        function test_escapeCancels() {
            const window = show(true)
            typeText("Sales")
            keyClick(Qt.Key_Escape)
            tryCompare(closed, "count", 1)
            verify(!Probe.confirmed())
        }

        function test_scrambleWithTheNameConfirms() {
            const window = show(true)
            const scramble = part(window, "ScrambleButton")
            typeText("Sale")
            click(scramble)     // disabled: nothing happens
            compare(closed.count, 0)
            typeText("s")
            click(scramble)
            tryCompare(closed, "count", 1)
            compare(closed.signalArguments[0][0], true)
            verify(Probe.confirmed())
        }

        function test_azureSqlOffersNoBackup() {
            const window = show(false)
            const backUp = part(window, "BackUpBox")
            verify(!backUp.enabled)
            verify(!backUp.checked)
            compare(part(window, "BackUpNote").text,
                    "Azure SQL keeps its own point-in-time backups, so Vantrel does not back it up.")
            window.close()
            tryCompare(closed, "count", 1)
            verify(!Probe.confirmed())
        }
    }
}
