import QtQuick
import QtQuick.Controls
import QtTest
import Vantrel.Desktop
import VantrelTest

Item {
    id: root
    width: 400
    height: 300

    Component {
        id: styledWindow
        VantrelWindow {
            width: 400
            height: 300
            visible: true
            property alias muted: muted
            property alias error: error
            property alias both: both
            property alias warn: warn
            property alias neutral: neutral
            property alias headerBar: header
            property alias row: row
            property alias menu: menu
            property alias menuItem: menuItem
            property alias combo: combo
            property alias check: check
            Menu {
                id: menu
                VantrelMenuItem { id: menuItem; text: "Item" }
            }

            Column {
                HeaderBar { id: header; width: 300; Label { text: "Header" } }
                MutedText { id: muted; text: "muted" }
                ErrorLabel { id: error; text: "error"; width: 300 }
                ErrorLabel { id: both; text: "muted and error"; width: 300 }
                Tag { id: warn; kind: "warn"; text: "warn" }
                Tag { id: neutral; text: "neutral" }
                RowFrame { id: row; width: 300; Label { text: "row" } }
                VantrelComboBox { id: combo; model: ["Light", "Dark", "System"] }
                VantrelCheckBox { id: check; text: "Ticked"; checked: true }
            }
        }
    }

    Component {
        id: cutWindow
        VantrelWindow {
            width: 400
            height: 300
            visible: true
            property alias cut: cut
            property alias whole: whole
            property alias menu: wideMenu
            Column {
                CutText { id: cut; width: 80; text: "dbo.addresses_archive_2019" }
                CutText { id: whole; width: 300; text: "dbo.Orders" }
            }
            VantrelMenu {
                id: wideMenu
                GestureMenuItem { text: "Save the scramble as a project file..."; gesture: "Ctrl+Shift+S" }
                GestureMenuItem { text: "Exit" }
            }
        }
    }

    TestCase {
        name: "Theme"
        when: windowShown

        function cleanup() {
            Probe.setTheme("Default")
        }

        // A text of the user's data cut on purpose says so, and shows its
        // whole text on hover; one that fits shows no tool tip.
        function test_cutTextShowsItsWholeTextOnHover() {
            const w = createTemporaryObject(cutWindow, root)
            verify(w.cut.cutWithEllipsis)
            verify(w.cut.truncated)
            verify(!w.whole.truncated)
            compare(w.cut.ToolTip.text, "dbo.addresses_archive_2019")
            mouseMove(w.cut, 10, 5)
            tryVerify(() => w.cut.ToolTip.visible)
            mouseMove(w.whole, 10, 5)
            tryVerify(() => !w.whole.ToolTip.visible && !w.cut.ToolTip.visible)
        }

        // A menu is as wide as its widest item: no text runs into its key
        // gesture, whatever the menu's own least width.
        function test_aMenuIsAsWideAsItsWidestItem() {
            const w = createTemporaryObject(cutWindow, root)
            w.menu.open()
            tryVerify(() => w.menu.opened)
            const item = w.menu.itemAt(0)
            const label = item.contentItem.children[0]
            const gesture = item.contentItem.children[1]
            verify(item.width >= item.implicitWidth - 1)
            verify(label.width >= label.implicitWidth - 1)
            verify(label.x + label.width <= gesture.x)
            verify(gesture.x + gesture.width <= item.contentItem.width + 1)
            w.menu.close()
        }

        function test_switchingRecoloursEverythingButTheTags() {
            Probe.setTheme("Light")
            const w = createTemporaryObject(styledWindow, root)
            verify(!Theme.dark)
            const before = {
                window: w.color.toString(),
                muted: w.muted.color.toString(),
                error: w.error.color.toString(),
                header: w.headerBar.background.color.toString(),
                tag: w.warn.background.color.toString(),
                tagText: w.warn.color.toString(),
                neutral: w.neutral.background.color.toString(),
                neutralText: w.neutral.color.toString(),
                text: w.palette.windowText.toString()
            }
            Probe.setTheme("Dark")
            verify(Theme.dark)
            verify(w.color.toString() !== before.window)
            verify(w.muted.color.toString() !== before.muted)
            verify(w.error.color.toString() !== before.error)
            verify(w.headerBar.background.color.toString() !== before.header)
            verify(w.palette.windowText.toString() !== before.text)
            compare(w.warn.background.color.toString(), before.tag)
            compare(w.warn.color.toString(), before.tagText)
            verify(w.neutral.background.color.toString() !== before.neutral)
            verify(w.neutral.color.toString() !== before.neutralText)
            compare(w.neutral.color, Theme.text)
            compare(w.both.color, Theme.errorText)
            const box = findChild(w.check, "Box")
            compare(box.color, Theme.accent)         // a ticked box stands out in dark too
            verify(findChild(box, "Tick").visible)
            w.check.checked = false
            compare(box.color, Theme.base)
            verify(!findChild(box, "Tick").visible)
            Probe.setTheme("Light")
            compare(w.color.toString(), before.window)
        }

        // Qt 6.4 leaves the items of an open popup in the old colours;
        // the layer's menu items and drop-downs follow the theme anyway.
        function test_itemsInPopupsFollowASwitchToo() {
            Probe.setTheme("Light")
            const w = createTemporaryObject(styledWindow, root)
            w.menu.open()
            tryVerify(() => w.menu.opened)
            compare(w.menuItem.palette.text, Theme.text)
            w.combo.popup.open()
            tryVerify(() => w.combo.popup.opened)
            const entry = w.combo.popup.contentItem.itemAtIndex(1)
            verify(entry)
            compare(entry.text, "Dark")
            Probe.setTheme("Dark")
            compare(w.menuItem.palette.text, Theme.text)
            compare(w.menuItem.palette.highlight, Theme.accent)
            compare(entry.palette.text, Theme.text)
            w.menu.close()
            w.combo.popup.close()
        }

        function test_aRowShowsTheHoverColourAnywhereOverIt() {
            Probe.setTheme("Light")
            const w = createTemporaryObject(styledWindow, root)
            tryVerify(() => w.row.width > 0 && w.row.height > 0)
            compare(w.row.background.color.a, 0)
            const corner = w.row.mapToItem(w.contentItem, w.row.width - 3, 3)
            mouseMove(w.contentItem, corner.x, corner.y)
            tryVerify(() => w.row.hovered)
            compare(w.row.background.color, Theme.chrome)
        }
    }
}
