import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// Style class "icon": a small button showing one icon at 14 by 14.
Button {
    id: button
    property string iconKey
    padding: 5
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    contentItem: Item {
        implicitWidth: 14
        implicitHeight: 14
        PathIcon {
            anchors.centerIn: parent
            icon: button.iconKey
            color: button.enabled ? Theme.text : Theme.mutedText
        }
    }
}
