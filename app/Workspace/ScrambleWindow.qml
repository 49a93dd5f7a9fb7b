import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop
import Vantrel.Veilwork

// The scramble confirmation: the database's name typed to confirm, a backup
// first where the server allows one, and a read afterwards. Cancel is the
// default button as well as the cancel button: Enter and Escape cancel.
DialogWindow {
    id: window
    objectName: "ScrambleWindow"
    required property DialogSession dialog
    required property ConfirmationViewModel viewModel
    readonly property var texts: viewModel.texts

    title: viewModel.title
    dialogWidth: 600
    contentSpacing: 12

    Heading {
        objectName: "TitleText"
        text: window.viewModel.title
        Layout.fillWidth: true
    }
    Label {
        objectName: "DetailText"
        text: window.viewModel.detail
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    ColumnLayout {
        spacing: 2
        Layout.fillWidth: true
        VantrelCheckBox {
            objectName: "BackUpBox"
            text: window.texts.backUp
            padding: 0
            enabled: window.viewModel.canBackUp
            checked: window.viewModel.backUp
            onToggled: window.viewModel.backUp = checked
        }
        MutedText {
            objectName: "BackUpNote"
            text: window.viewModel.backUpNote
            font.pixelSize: Theme.smallFontSize
            wrapMode: Text.Wrap
            Layout.leftMargin: 28
            Layout.fillWidth: true
        }
    }
    VantrelCheckBox {
        objectName: "ReadAfterBox"
        text: window.texts.readAfter
        padding: 0
        checked: window.viewModel.readAfter
        onToggled: window.viewModel.readAfter = checked
    }
    ColumnLayout {
        spacing: 4
        Layout.fillWidth: true
        Label {
            objectName: "TypePrompt"
            text: window.viewModel.typePrompt
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        TextField {
            objectName: "TypedBox"
            focus: true
            text: window.viewModel.typed
            placeholderText: window.viewModel.database
            selectByMouse: true
            onTextEdited: window.viewModel.typed = text
            Layout.fillWidth: true
        }
    }
    RowLayout {
        spacing: 10
        Layout.topMargin: 6
        Layout.alignment: Qt.AlignRight
        AccentButton {
            objectName: "ScrambleButton"
            text: window.texts.scramble
            leftPadding: 16
            rightPadding: 16
            topPadding: 5
            bottomPadding: 5
            enabled: window.viewModel.canScramble
            onClicked: {
                if (window.viewModel.confirm())
                    window.dialog.answer(true)
            }
        }
        Button {
            objectName: "CancelButton"
            text: window.texts.cancel
            leftPadding: 16
            rightPadding: 16
            topPadding: 5
            bottomPadding: 5
            onClicked: window.dialog.answer(false)
        }
    }
}
