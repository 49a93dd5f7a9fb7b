import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// Style class "heading".
Label {
    font.pixelSize: Theme.headingFontSize
    font.weight: Font.DemiBold
    color: Theme.text
    wrapMode: Text.Wrap
}
