import QtQuick
import QtQuick.Layouts
import Vantrel.Desktop

// A dialog: fixed width, height fitted to its content, not resizable. Its
// children are stacked top to bottom inside a margin of 20.
VantrelWindow {
    id: window

    property int contentSpacing: 10
    default property alias content: body.data

    flags: Qt.Dialog
    height: body.implicitHeight + 40
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    ColumnLayout {
        id: body
        x: 20
        y: 20
        width: window.width - 40
        spacing: window.contentSpacing
    }
}
