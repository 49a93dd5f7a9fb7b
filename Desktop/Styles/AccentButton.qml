import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// The main button of a window ("accent").
Button {
    highlighted: true
}
