import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// A text of the user's data (a name, a type, a cell of the preview) that is
// cut with a trailing ellipsis where it does not fit, the whole text in a
// tool tip on hover. Only such texts are cut: every other text wraps or is
// given the room it needs.
//
// Data is drawn as it is: the text is laid out without the font's shaping
// (Latin text then takes each character's own glyph), so that no font
// feature swaps a glyph for another; Inter, say, draws the x of "4x6" as a
// multiplication sign. Scripts that cannot be drawn without shaping are
// still shaped.
Label {
    id: cut
    // Says that the cut is on purpose; the window tests let only these be cut.
    readonly property bool cutWithEllipsis: true

    font.preferShaping: false
    elide: Text.ElideRight
    ToolTip.text: cut.text
    ToolTip.visible: hover.hovered && cut.truncated
    ToolTip.delay: 600

    HoverHandler {
        id: hover
    }
}
