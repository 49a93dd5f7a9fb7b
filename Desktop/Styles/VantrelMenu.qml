import QtQuick
import QtQuick.Controls

// A menu as wide as its widest item, so that no item's text runs into its
// key gesture or is cut (Qt 6.4's menus are 200 wide whatever their items).
Menu {
    id: menu
    implicitWidth: {
        let widest = implicitBackgroundWidth + leftInset + rightInset
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item)
                widest = Math.max(widest, item.implicitWidth + leftPadding + rightPadding)
        }
        return widest
    }
}
