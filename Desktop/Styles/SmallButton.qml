import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// Style class "small".
Button {
    leftPadding: 8
    rightPadding: 8
    topPadding: 3
    bottomPadding: 3
    implicitWidth: 58
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
}
