import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// Style class "error".
Label {
    color: Theme.errorText
    wrapMode: Text.Wrap
}
