import QtQuick
import Vantrel.Desktop

// One of the application's icons ("IconCopy", ...) in a colour.
Image {
    property string icon
    property color color: Theme.text
    width: 14
    height: 14
    sourceSize.width: width * 2
    sourceSize.height: height * 2
    fillMode: Image.PreserveAspectFit
    smooth: true
    source: icon.length > 0 ? Theme.icon(icon, color) : ""
}
