import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop

// The about box. Enter and Escape close it (the dialog host).
DialogWindow {
    id: window
    required property DialogSession dialog
    required property AboutViewModel viewModel

    title: viewModel.windowTitle
    dialogWidth: 480
    contentSpacing: 10

    Heading {
        objectName: "NameText"
        text: window.viewModel.name
        Layout.fillWidth: true
    }
    MutedText {
        objectName: "VersionText"
        text: window.viewModel.versionText
    }
    Label {
        objectName: "NoteText"
        text: window.viewModel.note
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Layout.topMargin: 4
    }
    GridLayout {
        columns: 2
        columnSpacing: 12
        rowSpacing: 10
        Layout.topMargin: 4
        MutedText {
            text: window.viewModel.texts.website
            Layout.alignment: Qt.AlignVCenter
        }
        LinkButton {
            objectName: "WebsiteLink"
            text: window.viewModel.websiteText
            Layout.alignment: Qt.AlignVCenter
            onClicked: window.viewModel.openWebsiteCommand.execute()
        }
        MutedText {
            text: window.viewModel.texts.support
            Layout.alignment: Qt.AlignVCenter
        }
        LinkButton {
            objectName: "SupportLink"
            text: window.viewModel.supportText
            Layout.alignment: Qt.AlignVCenter
            onClicked: window.viewModel.openSupportCommand.execute()
        }
    }
    AccentButton {
        objectName: "CloseButton"
        text: window.viewModel.texts.close
        leftPadding: 16
        rightPadding: 16
        topPadding: 5
        bottomPadding: 5
        Layout.alignment: Qt.AlignRight
        Layout.topMargin: 6
        onClicked: window.dialog.close()
    }
}
