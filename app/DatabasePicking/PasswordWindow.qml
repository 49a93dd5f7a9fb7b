import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop
import Vantrel.Veilwork

// The password of one SQL login on one server. Enter answers OK (an empty
// box keeps the window open), Escape cancels.
DialogWindow {
    id: window
    objectName: "PasswordWindow"

    required property DialogSession dialog
    required property PasswordPromptViewModel viewModel
    readonly property var texts: viewModel.texts

    title: texts.title
    dialogWidth: 460
    contentSpacing: 10

    onActiveChanged: if (active) passwordBox.forceActiveFocus()

    Connections {
        target: window.viewModel
        function onFocusPasswordRequested() { passwordBox.forceActiveFocus() }
    }

    Heading {
        objectName: "Heading"
        text: window.viewModel.heading
        Layout.fillWidth: true
    }
    ErrorLabel {
        objectName: "Reason"
        text: window.viewModel.reason
        visible: window.viewModel.hasReason
        Layout.fillWidth: true
    }
    PasswordField {
        id: passwordBox
        objectName: "PasswordBox"
        focus: true
        text: window.viewModel.password
        placeholderText: window.texts.passwordPlaceholder
        showText: window.texts.showPassword
        hideText: window.texts.hidePassword
        onTextEdited: window.viewModel.password = text
        Layout.fillWidth: true
    }
    VantrelCheckBox {
        objectName: "RememberBox"
        text: window.texts.remember
        checked: window.viewModel.remember
        onToggled: window.viewModel.remember = checked
        padding: 0
    }
    MutedText {
        objectName: "Note"
        text: window.texts.note
        font.pixelSize: Theme.smallFontSize
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    RowLayout {
        spacing: 10
        Layout.alignment: Qt.AlignRight
        AccentButton {
            objectName: "OkButton"
            text: window.texts.ok
            Layout.minimumWidth: 80
            leftPadding: 16
            rightPadding: 16
            topPadding: 5
            bottomPadding: 5
            onClicked: window.viewModel.okCommand.execute()
        }
        Button {
            objectName: "CancelButton"
            text: window.texts.cancel
            Layout.minimumWidth: 80
            leftPadding: 16
            rightPadding: 16
            topPadding: 5
            bottomPadding: 5
            onClicked: window.viewModel.cancelCommand.execute()
        }
    }
}
