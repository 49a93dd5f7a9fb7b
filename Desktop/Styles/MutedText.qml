import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// Style class "muted".
Label {
    color: Theme.mutedText
}
