import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// Style class "value": values in the monospace font, drawn as they are
// (no font feature swaps a glyph; see CutText).
Label {
    color: Theme.text
    font.family: Theme.monoFamily
    font.preferShaping: false
}
