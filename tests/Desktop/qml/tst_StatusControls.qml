import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import Vantrel.Desktop
import VantrelTest

Item {
    id: root
    width: 400
    height: 300

    Component {
        id: plainWindow
        VantrelWindow {
            width: 500
            height: 240
            visible: true
            property alias busy: busy
            property alias note: note
            property alias column: column
            Column {
                id: column
                width: parent.width
                BusyNote { id: busy; width: 400; visible: false }
                StatusNote { id: note; width: 400 }
            }
        }
    }

    Component {
        id: barWindow
        VantrelWindow {
            width: 700
            height: 240
            visible: true
            property alias a: a
            property alias b: b
            property alias noteA: noteA
            property alias noteB: noteB
            property alias bar: bar
            property alias inRow: inRow
            property alias anchored: anchored
            RowLayout {
                y: 200
                BusyNote { id: inRow; visible: false; Layout.leftMargin: 8; Layout.topMargin: 3 }
            }
            Item {
                width: 300
                height: 40
                y: 150
                BusyNote { id: anchored; visible: false; anchors.fill: parent; anchors.leftMargin: 12 }
            }
            Column {
                BusyNote { id: a; width: 400; visible: false }
                BusyNote { id: b; width: 400; visible: false }
                StatusNote { id: noteA; width: 400 }
                StatusNote { id: noteB; width: 400 }
            }
            footer: StatusBar { id: bar }
        }
    }

    Component {
        id: lateBar
        StatusBar { }
    }

    TestCase {
        id: test
        name: "StatusControls"
        when: windowShown

        function open(component) {
            const window = createTemporaryObject(component, root)
            verify(window)
            tryVerify(() => window.visible && window.width > 0)
            return window
        }

        function test_busyNoteWithoutABarShowsInPlaceAndSetsTheCursor() {
            const w = open(plainWindow)
            const body = findChild(w.busy, "Body")
            const note = findChild(w.busy, "Note")
            compare(Probe.showing(w), 0)
            verify(!Probe.busyCursor(w))

            w.busy.visible = true
            compare(Probe.showing(w), 1)
            verify(Probe.busyCursor(w))
            verify(body.visible)
            verify(!note.visible)          // blank text stays hidden
            verify(w.busy.implicitHeight > 0)
            w.busy.text = "Reading the schema..."
            verify(note.visible)
            compare(note.text, "Reading the schema...")

            w.busy.visible = false
            compare(Probe.showing(w), 0)
            verify(!Probe.busyCursor(w))

            // A hidden parent hides the note too.
            w.busy.visible = true
            w.column.visible = false
            compare(Probe.showing(w), 0)
            w.column.visible = true
            compare(Probe.showing(w), 1)
        }

        function test_statusNoteWithoutABarShowsItsOwnText() {
            const w = open(plainWindow)
            verify(!w.note.visible)        // starts hidden
            w.note.text = "Read 12 tables."
            verify(w.note.visible)
            compare(Probe.message(w), "Read 12 tables.")
            w.note.text = "   "
            verify(!w.note.visible)
            compare(Probe.message(w), "")
        }

        function test_withABarNotesCollapseAndTheBarShowsTheNewestText() {
            const w = open(barWindow)
            const bar = findChild(w.bar, "Bar")
            const doing = findChild(w.bar, "DoingText")
            verify(!bar.visible)
            compare(doing.text, "")

            w.a.visible = true
            verify(w.a.collapsed)
            verify(!findChild(w.a, "Body").visible)
            compare(w.a.implicitHeight, 0)
            verify(bar.visible)
            compare(doing.text, "Working...")
            verify(Probe.busyCursor(w))

            w.a.text = "Reading"
            compare(doing.text, "Reading")
            w.b.text = "Previewing"
            w.b.visible = true
            compare(doing.text, "Previewing")
            w.b.text = " "
            compare(doing.text, "Reading")
            w.a.text = ""
            compare(doing.text, "Working...")

            // A note hidden and shown again becomes the newest.
            w.a.text = "A"
            w.b.text = "B"
            compare(doing.text, "B")
            w.a.visible = false
            w.a.visible = true
            compare(doing.text, "A")
            verify(w.a.collapsed)          // a collapsed note stays collapsed

            w.a.visible = false
            w.b.visible = false
            verify(!bar.visible)
            compare(doing.text, "")
            compare(Probe.showing(w), 0)
            verify(!Probe.busyCursor(w))
        }

        function test_aCollapsedNoteDropsItsMargins() {
            const w = open(barWindow)
            compare(w.inRow.Layout.leftMargin, 8)
            w.inRow.visible = true
            w.anchored.visible = true
            verify(w.inRow.collapsed)
            compare(w.inRow.Layout.leftMargin, 0)
            compare(w.inRow.Layout.topMargin, 0)
            verify(w.anchored.collapsed)
            compare(w.anchored.anchors.leftMargin, 0)
            compare(w.anchored.x, 0)
        }

        function test_withABarTheLastSpeakersMessageShowsInTheBar() {
            const w = open(barWindow)
            const message = findChild(w.bar, "MessageText")
            w.noteA.text = "one"
            verify(!w.noteA.visible)
            compare(message.text, "one")
            compare(message.ToolTip.text, "one")
            w.noteB.text = "two"
            compare(message.text, "two")
            w.noteA.text = ""
            compare(message.text, "two")   // only the last speaker clears
            w.noteB.text = ""
            compare(message.text, "")
            w.noteA.text = "three"
            w.noteA.parent = null          // leaving the window clears its message
            compare(message.text, "")
        }

        // A message or a busy text longer than the bar is wide wraps, and
        // the bar grows to show it whole: a scramble's result and the
        // closing guard's words are read nowhere else.
        function test_longTextsShowWholeAndTheBarGrows() {
            const w = open(barWindow)
            const message = findChild(w.bar, "MessageText")
            const doing = findChild(w.bar, "DoingText")
            const oneLine = w.bar.height
            w.noteA.text = "Scrambling dbo.Orders failed: the server closed the connection. dbo.Orders was left "
                    + "as it was. 3 tables were scrambled before it: dbo.Customer, dbo.Person, dbo.Addresses."
            w.a.text = "Scrambling dbo.addresses_archive_2019: 1,204,000 rows read, writing them back in batches"
            w.a.visible = true
            tryVerify(() => message.lineCount > 1 && doing.lineCount > 1)
            for (const text of [message, doing]) {
                verify(!text.truncated)
                verify(text.contentWidth <= text.width + 1, text.text)
                verify(text.contentHeight <= text.height + 1, text.text)
                const at = text.mapToItem(w.bar, 0, 0)
                verify(at.y >= 0 && at.y + text.height <= w.bar.height + 1, text.text)
            }
            verify(w.bar.height > oneLine)
            verify(w.bar.y + w.bar.height <= w.height + 1)
            w.noteA.text = ""
            w.a.visible = false
            tryCompare(w.bar, "height", oneLine)
        }

        function test_aBarAttachedLaterCollapsesNotesAtOnce() {
            const w = open(plainWindow)
            w.busy.visible = true
            w.busy.text = "Busy"
            w.note.text = "Said"
            verify(w.note.visible)
            verify(!w.busy.collapsed)
            const bar = lateBar.createObject(w.contentItem)
            verify(w.busy.collapsed)
            verify(!w.note.visible)
            compare(findChild(bar, "DoingText").text, "Busy")
            compare(findChild(bar, "MessageText").text, "Said")
            bar.destroy()
        }
    }
}
