import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// A one-line message. Inside a window with a status bar the bar shows it;
// otherwise it shows here while its text is not blank.
StatusNoteBase {
    id: root

    property alias wrapMode: label.wrapMode
    property alias font: label.font
    property alias color: label.color
    property alias horizontalAlignment: label.horizontalAlignment
    property alias elide: label.elide

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Label {
        id: label
        width: root.width
        text: root.text
        color: Theme.text
    }
}
