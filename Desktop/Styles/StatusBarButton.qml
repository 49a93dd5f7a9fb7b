import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// A button or toggle button in a status bar's tools.
Button {
    leftPadding: 8
    rightPadding: 8
    topPadding: 1
    bottomPadding: 1
    font.pixelSize: Theme.smallFontSize
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
}
