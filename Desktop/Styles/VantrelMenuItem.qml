import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// A menu item in the theme's colours. Qt 6.4 does not pass a palette change
// on to the items inside a popup's list, so items in menus and drop-downs
// take their colours from the theme themselves.
MenuItem {
    palette.window: Theme.window
    palette.windowText: Theme.text
    palette.base: Theme.base
    palette.text: Theme.text
    palette.button: Theme.button
    palette.buttonText: Theme.text
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.accentText
    palette.mid: Theme.mid
    palette.dark: Theme.darkColor
    palette.light: Theme.light
    palette.disabled.text: Theme.mutedText
    palette.disabled.windowText: Theme.mutedText
    palette.disabled.buttonText: Theme.mutedText
}
