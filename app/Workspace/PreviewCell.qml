import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// One cell of the preview grid (or of its header line): lines on its right
// and at its bottom, an amber tint when the value changes, NULL in italics;
// a value too long for the cell is cut, whole in its tool tip.
Rectangle {
    id: cell
    property string text
    property bool header: false
    property bool isNull: false
    property bool isChanged: false
    property bool isState: false

    implicitHeight: label.implicitHeight + 6
    color: isChanged ? Qt.rgba(0xD9 / 255, 0xA3 / 255, 0, 0x40 / 255) : "transparent"

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.line
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.line
    }
    CutText {
        id: label
        objectName: "CellText"
        x: 6
        y: 3
        width: parent.width - 12
        text: cell.text
        font.pixelSize: cell.header ? Theme.fontSize : Theme.smallFontSize
        font.weight: cell.header || cell.isState ? Font.DemiBold : Font.Normal
        font.italic: cell.isNull
        opacity: cell.isNull ? 0.6 : cell.isState ? 0.7 : 1
    }
}
