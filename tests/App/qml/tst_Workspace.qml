import QtQuick
import QtQuick.Controls
import QtTest
import Vantrel.Desktop
import Vantrel.Veilwork
import VantrelTest
import "../../support/qml"

// The workspace's view as a user drives it: the all-tables box when the
// ticks are mixed, the filter at each keystroke, the number boxes, the value
// box that writes back when it loses focus, and no text the view asks for
// missing.
Item {
    id: root
    width: 400
    height: 300

    Component {
        id: viewWindow
        VantrelWindow {
            property alias view: view
            width: 1280
            height: 860
            visible: true
            WorkspaceView {
                id: view
                anchors.fill: parent
            }
        }
    }

    ViewTestCase {
        name: "Workspace"
        when: windowShown

        property var workspace: null
        property var window: null

        function open(ticked, settings) {
            show(Probe.workspace(ticked, settings || {}))
        }

        function show(opened) {
            workspace = opened
            verify(workspace)
            window = createTemporaryObject(viewWindow, root)
            window.view.viewModel = workspace
            tryVerify(() => window.visible && window.active)
            waitForRendering(window.contentItem)
        }

        function part(name) {
            const found = findChild(window.contentItem, name)
            verify(found, name)
            return found
        }

        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        // Puts `text` into a box as a user would: focus, select all, type.
        function retype(box, text) {
            click(box)
            tryVerify(() => box.activeFocus)
            keySequence(StandardKey.SelectAll)
            if (text.length === 0)
                keyClick(Qt.Key_Delete)
            else
                typeText(text)
        }

        function cleanup() {
            compare(Probe.takeMisses(), [])
        }

        function test_mixedTickTicksEveryTableOnShow() {
            open(["dbo.Customer"])
            const box = part("AllTickedBox")
            compare(box.checkState, Qt.PartiallyChecked)
            click(box)
            tryCompare(workspace.tableList, "allTickedState", Qt.Checked)
            compare(box.checkState, Qt.Checked)
            compare(Probe.writes(), 1)
            for (let i = 0; i < workspace.tableList.shownTables.count; ++i)
                verify(workspace.tableList.shownTables.get(i).isChecked)
            click(box)
            tryCompare(workspace.tableList, "allTickedState", Qt.Unchecked)
            compare(Probe.writes(), 2)
        }

        function test_aTableTickedInItsRowIsWritten() {
            open([])
            const row = part("TableRow_dbo.Log")
            const tick = findChild(row, "TickBox")
            click(tick)
            tryVerify(() => workspace.tableList.shownTables.get(1).isChecked)
            compare(Probe.writes(), 1)
            compare(part("AllTickedBox").checkState, Qt.PartiallyChecked)
        }

        function test_theFilterNarrowsTheListAtEachKeystroke() {
            open(["dbo.Customer"])
            const list = part("TableList")
            const selected = workspace.tableList.selectedTable
            compare(list.count, 4)
            click(part("FilterBox"))
            keyClick("s")
            compare(list.count, 3)   // dbo.Customer, dbo.Orders, sales.Contact
            keyClick("a")
            compare(list.count, 1)   // sales.Contact
            compare(part("AllTickedBox").checkState, Qt.Unchecked)
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Backspace)
            compare(list.count, 4)
            compare(workspace.tableList.selectedTable, selected)
            compare(Probe.writes(), 0)
        }

        function test_theNumberBoxesWriteWhatTheUserTypedOnce() {
            open(["dbo.Customer"], { seed: 1234 })
            const seed = part("SeedBox")
            const batch = part("BatchSizeBox")
            compare(seed.text, "1234")
            compare(batch.text, "5,000")
            retype(seed, "7.5")
            compare(workspace.settings.seed, 1234)     // nothing while typing
            keyClick(Qt.Key_Tab)
            compare(workspace.settings.seed, 8)
            compare(seed.text, "8")
            compare(Probe.writes(), 1)

            retype(batch, "2.5")
            keyClick(Qt.Key_Return)
            compare(workspace.settings.batchSize, 2)
            compare(batch.text, "2")
            retype(batch, "")
            keyClick(Qt.Key_Tab)
            compare(workspace.settings.batchSize, 5000)
            compare(batch.text, "5,000")
            compare(Probe.writes(), 3)

            // The spinner steps within the box's range.
            click(batch)
            keyClick(Qt.Key_Up)
            compare(workspace.settings.batchSize, 6000)
            click(findChild(batch, "StepDown"))
            compare(workspace.settings.batchSize, 5000)
            retype(seed, "")
            keyClick(Qt.Key_Tab)
            compare(workspace.settings.seed, null)
            compare(seed.text, "")
            compare(seed.placeholderText, "New each run")
            compare(Probe.writes(), 6)
        }

        function test_aStoredValueOutsideTheBoxShowsAsStoredAndIsNotWritten() {
            open(["dbo.Customer"], { seed: -5, batchSize: 3000000 })
            const seed = part("SeedBox")
            const batch = part("BatchSizeBox")
            compare(seed.text, "-5")
            compare(batch.text, "3,000,000")
            // Focus in and out without an edit writes nothing.
            click(seed)
            keyClick(Qt.Key_Tab)
            click(batch)
            keyClick(Qt.Key_Tab)
            compare(Probe.writes(), 0)
            compare(workspace.settings.seed, -5)
            compare(workspace.settings.batchSize, 3000000)
            // Stepping brings it into the range.
            click(findChild(seed, "StepUp"))
            compare(workspace.settings.seed, 0)
            click(findChild(batch, "StepUp"))
            compare(workspace.settings.batchSize, 1000000)
            // A typed value outside it is brought into it.
            retype(seed, "-40")
            keyClick(Qt.Key_Tab)
            compare(workspace.settings.seed, 0)
            compare(Probe.writes(), 2)
        }

        function test_theValueBoxWritesBackWhenItLosesFocus() {
            open(["dbo.Customer"])
            const column = Probe.column("FirstName")
            verify(column)
            column.selectedRuleIndex = Probe.ruleIndex(column, "One value")
            compare(Probe.writes(), 1)
            const row = part("ColumnRow_FirstName")
            const box = findChild(row, "ValueBox")
            tryVerify(() => box.visible)
            click(box)
            typeText("Jane")
            compare(column.value, "")
            compare(Probe.writes(), 1)
            keyClick(Qt.Key_Tab)
            compare(column.value, "Jane")
            compare(Probe.writes(), 2)
            // In and out again without a change writes nothing.
            click(box)
            keyClick(Qt.Key_Tab)
            compare(Probe.writes(), 2)
            compare(findChild(row, "ColumnName").font.bold, true)
        }

        function test_aColumnsRuleIsChosenFromItsList() {
            open(["dbo.Customer"])
            const row = part("ColumnRow_Email")
            const rules = findChild(row, "RuleBox")
            verify(rules.displayText.startsWith("Automatic: "))
            const column = Probe.column("Email")
            const mask = Probe.ruleIndex(column, "Mask")
            rules.currentIndex = mask
            rules.activated(mask)
            compare(column.showsKeep, true)
            const keep = findChild(row, "KeepBox")
            tryVerify(() => keep.visible)
            compare(keep.text, "")
            compare(keep.placeholderText, "4")
            retype(keep, "6")
            keyClick(Qt.Key_Tab)
            compare(column.keep, 6)
            compare(findChild(row, "AutomaticSetting").visible, false)
            compare(Probe.writes(), 2)
        }

        function test_theKeysMoveTheSelectionAndTick() {
            open(["dbo.Customer"])
            const list = part("TableList")
            click(part("TableRow_dbo.Log"))
            compare(workspace.tableList.selectedTable.name, "dbo.Log")
            tryVerify(() => list.activeFocus)
            keyClick(Qt.Key_Down)
            compare(workspace.tableList.selectedTable.name, "dbo.Orders")
            keyClick(Qt.Key_Space)
            verify(workspace.tableList.selectedTable.isChecked)
            compare(Probe.writes(), 1)
            keyClick(Qt.Key_Up)
            compare(workspace.tableList.selectedTable.name, "dbo.Log")
        }

        function test_previewTabAndDetail() {
            open(["dbo.Customer", "dbo.Log"])
            compare(part("TableName").text, "dbo.Customer")
            verify(part("Tabs").visible)
            workspace.detailTab = 1
            compare(part("TabBar").currentIndex, 1)
            compare(part("PreviewText").text, "Preview rows shows the table's first rows before and after. Nothing is written.")
            click(findChild(part("TabBar"), "ColumnsTab"))
            compare(workspace.detailTab, 0)
            workspace.tableList.selectedTable = workspace.tableList.shownTables.get(1)   // dbo.Log: nothing changes
            compare(part("TableName").text, "dbo.Log")
            verify(!part("PreviewButton").enabled)
            workspace.tableList.selectedTable = null
            verify(part("PickHint").visible)
            verify(!part("TableHeader").visible)
        }

        // Where `item` stands in the window.
        function box(item) {
            const at = item.mapToItem(window.contentItem, 0, 0)
            return { left: at.x, top: at.y, right: at.x + item.width, bottom: at.y + item.height }
        }

        // A new scramble (no seed, nothing ticked) shows its first table's
        // header at the top of the detail, with no columns. Ticked, the table's
        // first preview, asked for with the button above the tables while the
        // Columns tab shows, has its note below the preview's head, inside the
        // page; after a change took that preview away, the next one's rows
        // stand below its head too.
        function test_aPreviewLaysOutWhatArrivedWhileItsTabWasHidden() {
            show(Probe.salesWorkspace())
            compare(workspace.tableList.selectedTable.name, "dbo.Customer")
            verify(!part("Tabs").visible)
            verify(box(part("TableHeader")).top - box(part("Detail")).top < 20, "the header stands apart from the top")

            click(findChild(part("TableRow_dbo.Person"), "TickBox"))
            click(part("TableRow_dbo.Person"))
            tryVerify(() => part("Tabs").visible && workspace.detailTab === 0)
            waitForRendering(window.contentItem)
            click(part("PreviewButton"))
            tryVerify(() => workspace.preview !== null && workspace.detailTab === 1, 20000)
            waitForRendering(window.contentItem)

            const page = box(part("PreviewPage"))
            const head = Math.max(box(part("PreviewRowsButton")).bottom, box(part("PreviewText")).bottom)
            const note = part("PreviewNote")
            compare(note.text, "With no seed, every run makes other values, so a scramble will not match these exactly.")
            verify(box(note).top >= head, "the note starts at " + box(note).top + ", above the head's foot at " + head)
            verify(box(note).left >= page.left && box(note).right <= page.right,
                   "the note spans " + box(note).left + "-" + box(note).right + " in a page of " + page.left + "-" + page.right)
            verify(box(part("PreviewGrid")).top >= box(note).bottom)

            click(part("ColumnsTab"))
            workspace.settings.seed = 1234     // a change: the preview goes
            tryVerify(() => workspace.preview === null)
            waitForRendering(window.contentItem)
            click(part("PreviewButton"))
            tryVerify(() => workspace.preview !== null && workspace.detailTab === 1, 20000)
            waitForRendering(window.contentItem)
            compare(findChild(part("PreviewPage"), "PreviewNote"), null)
            verify(box(part("PreviewGrid")).top >= Math.max(box(part("PreviewRowsButton")).bottom,
                                                           box(part("PreviewText")).bottom))
        }

        // Beside a small window's open assistant the workspace is narrow: the
        // detail goes below the tables, whole, instead of past the edge; wide
        // again, it goes back beside them.
        function test_aNarrowWorkspaceShowsTheDetailBelowTheTables() {
            open(["dbo.Customer"])
            const detail = part("Detail")
            const tables = part("TablesPane")
            window.width = 600
            tryVerify(() => part("WorkspaceBody").orientation === Qt.Vertical)
            waitForRendering(window.contentItem)
            const rightEdge = detail.mapToItem(window.contentItem, detail.width, 0).x
            verify(rightEdge <= window.width, "the detail ends at " + rightEdge)
            verify(detail.mapToItem(window.contentItem, 0, 0).y >= tables.mapToItem(window.contentItem, 0, tables.height).y)
            verify(part("TableName").visible)
            window.width = 1280
            tryVerify(() => part("WorkspaceBody").orientation === Qt.Horizontal)
            waitForRendering(window.contentItem)
            verify(detail.mapToItem(window.contentItem, 0, 0).x >= tables.mapToItem(window.contentItem, tables.width, 0).x)
        }
    }
}
