import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// A drop-down whose list follows the theme (see VantrelMenuItem).
ComboBox {
    id: control
    delegate: VantrelMenuItem {
        required property var modelData
        required property int index
        width: ListView.view.width
        text: control.textRole ? modelData[control.textRole] : modelData
        font.weight: control.currentIndex === index ? Font.DemiBold : Font.Normal
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
    }
}
