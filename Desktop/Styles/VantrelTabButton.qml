import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// Every tab: font size 16, at least 40 high, 12 on either side.
TabButton {
    font.pixelSize: 16
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    implicitHeight: Math.max(40, implicitContentHeight)
}
