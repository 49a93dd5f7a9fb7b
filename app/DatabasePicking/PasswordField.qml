import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// A password box: the typed text shows as dots, and the button at its end
// shows it in clear while it is down.
TextField {
    id: field

    // The reveal button's accessible names.
    property string showText
    property string hideText

    echoMode: reveal.checked ? TextInput.Normal : TextInput.Password
    passwordCharacter: "\u2022"
    rightPadding: reveal.width + 8
    inputMethodHints: Qt.ImhHiddenText | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData

    Button {
        id: reveal
        objectName: "RevealButton"
        checkable: true
        focusPolicy: Qt.NoFocus
        flat: true
        anchors.right: parent.right
        anchors.rightMargin: 2
        anchors.verticalCenter: parent.verticalCenter
        width: 26
        height: Math.max(20, parent.height - 6)
        padding: 0
        Accessible.name: checked ? field.hideText : field.showText
        ToolTip.text: Accessible.name
        ToolTip.visible: hovered
        ToolTip.delay: 500
        contentItem: Item {
            PathIcon {
                anchors.centerIn: parent
                width: 16
                height: 16
                icon: "IconReveal"
                color: reveal.checked ? Theme.accent : Theme.mutedText
            }
        }
    }
}
