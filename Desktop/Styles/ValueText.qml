import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// Style class "value": values in the monospace font.
Label {
    color: Theme.text
    font.family: Theme.monoFamily
}
