import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// The window's menu bar: a title for each menu. A click on a title opens its
// menu under it, or closes it when it is open; a click anywhere else or
// Escape closes it; pointing at another title while a menu is open moves to
// that menu. Whether a menu is open is read from the menus themselves and
// nowhere else, so a menu closed in any way leaves the bar as it was before.
// (Qt 6.4's MenuBar keeps a mode of its own that outlives a menu closed with
// Escape: the next title then opens on the pointer and its click closes it
// again, so it took two clicks and stayed highlighted.)
//
// From the keys, as on a desktop's own menu bar: a title written with an "&"
// before a letter ("&File") shows that letter underlined, and Alt with it
// opens the menu, wherever the window's focus is (a title is a button, whose
// mnemonic is a shortcut of the window); in an open menu Left and Right open
// the menu beside it (MenuBarKeys), Down and Up walk its items.
Row {
    id: bar

    // The menus, in order; MenuKeys reads their key gestures from here.
    default property list<Menu> menus

    // The menu on show, or null.
    function openMenu() {
        for (let i = 0; i < menus.length; ++i)
            if (menus[i].visible)
                return menus[i]
        return null
    }

    // Opens the menu `by` places along the bar from `menu` (-1 the one on
    // its left), round from the last to the first and back.
    function step(menu, by) {
        for (let i = 0; i < menus.length; ++i)
            if (menus[i] === menu) {
                titles.itemAt((i + by + menus.length) % menus.length).show()
                return
            }
    }

    MenuBarKeys {
        id: keys
        onStepped: (menu, by) => bar.step(menu, by)
    }

    Repeater {
        id: titles
        model: bar.menus

        MenuBarItem {
            id: title
            required property var modelData
            readonly property Menu own: modelData

            objectName: "MenuTitle"
            text: own.title
            menu: own
            highlighted: hovered || own.visible

            function show() {
                const open = bar.openMenu()
                if (open && open !== own)
                    open.close()
                own.x = 0
                own.y = title.height
                own.open()
            }

            onClicked: own.visible ? own.close() : show()
            onHoveredChanged: {
                const open = bar.openMenu()
                if (hovered && open && open !== own)
                    show()
            }
            Connections {
                target: title.own
                function onAboutToShow() { keys.watch(title.own) }
            }
            Component.onCompleted: {
                // Under its title, so that a press on the title is not a
                // press outside the menu: the click then closes it.
                own.parent = title
                own.closePolicy = Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
            }
        }
    }
}
