import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop

// Style class "tag"; `kind` picks the colours ("", "warn", "differs",
// "source", "target", "failed").
Label {
    property string kind: ""
    Layout.leftMargin: 8
    Layout.alignment: Qt.AlignVCenter
    leftPadding: 6
    rightPadding: 6
    topPadding: 1
    bottomPadding: 1
    font.pixelSize: 11
    color: Theme.tagText(kind, Theme.dark)
    background: Rectangle {
        radius: 8
        color: Theme.tagBackground(kind, Theme.dark)
    }
}
