import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop

// A yes/no question. Enter and Escape answer no (the dialog host).
DialogWindow {
    id: window
    required property DialogSession dialog
    required property ConfirmViewModel viewModel

    title: viewModel.texts.title
    dialogWidth: 480
    contentSpacing: 14

    Label {
        objectName: "QuestionText"
        text: window.viewModel.question
        font.pixelSize: 16
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    MutedText {
        objectName: "DetailText"
        text: window.viewModel.detail
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    RowLayout {
        spacing: 10
        Layout.alignment: Qt.AlignRight
        AccentButton {
            objectName: "YesButton"
            text: window.viewModel.texts.yes
            Layout.minimumWidth: 80
            onClicked: window.dialog.answer(true)
        }
        Button {
            objectName: "NoButton"
            text: window.viewModel.texts.no
            Layout.minimumWidth: 80
            onClicked: window.dialog.answer(false)
        }
    }
}
