import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// Style class "column".
Label {
    color: Theme.mutedText
    font.pixelSize: Theme.smallFontSize
    font.weight: Font.DemiBold
}
