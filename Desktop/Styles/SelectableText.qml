import QtQuick
import Vantrel.Desktop

// Text the user can select and copy; `muted` and `value` are the style
// classes "muted" (the muted colour) and "value" (the monospace font, the
// value drawn as it is: see CutText).
TextEdit {
    property bool muted: false
    property bool value: false
    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    color: muted ? Theme.mutedText : Theme.text
    selectionColor: Theme.accent
    selectedTextColor: Theme.accentText
    font.family: value ? Theme.monoFamily : Theme.fontFamily
    font.preferShaping: !value
    font.pixelSize: Theme.fontSize
}
