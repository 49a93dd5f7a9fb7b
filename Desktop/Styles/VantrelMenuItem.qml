import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// A menu item in the theme's colours. Qt 6.4 does not pass a palette change
// on to the items inside a popup's list, so items in menus and drop-downs
// take their colours from the theme themselves.
//
// On the highlight (pointed at, or reached with the keys) every text of the
// item takes the highlight's own text colour, muted ones too: an item with a
// content of its own colours its texts with `textColor` and `mutedColor`
// (a Label there follows `textColor` by itself).
MenuItem {
    id: item

    readonly property bool showsHighlight: down || highlighted
    readonly property color textColor: showsHighlight ? Theme.accentText : enabled ? Theme.text : Theme.mutedText
    readonly property color mutedColor: showsHighlight ? Theme.accentText : Theme.mutedText

    palette.window: Theme.window
    palette.windowText: showsHighlight ? Theme.accentText : Theme.text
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
