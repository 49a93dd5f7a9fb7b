import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// Every window's root: the theme's colours, palette and font.
ApplicationWindow {
    color: Theme.window
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSize

    palette.window: Theme.window
    palette.windowText: Theme.text
    palette.base: Theme.base
    palette.alternateBase: Theme.alternateBase
    palette.text: Theme.text
    palette.button: Theme.button
    palette.buttonText: Theme.text
    palette.brightText: Theme.accentText
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.accentText
    palette.light: Theme.light
    palette.midlight: Theme.midlight
    palette.mid: Theme.mid
    palette.dark: Theme.darkColor
    palette.shadow: Theme.shadowColor
    palette.placeholderText: Theme.placeholderText
    palette.toolTipBase: Theme.toolTipBase
    palette.toolTipText: Theme.text
    palette.link: Theme.link
    palette.linkVisited: Theme.link
    palette.disabled.text: Theme.mutedText
    palette.disabled.buttonText: Theme.mutedText
    palette.disabled.windowText: Theme.mutedText
}
