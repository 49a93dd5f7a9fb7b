import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop

// The crash report with ways to pass it on. Enter and Escape close it (the
// dialog host).
DialogWindow {
    id: window
    required property DialogSession dialog
    required property CrashViewModel viewModel

    title: viewModel.windowTitle
    dialogWidth: 680
    contentSpacing: 10

    Heading {
        objectName: "HeadingText"
        text: window.viewModel.heading
        Layout.fillWidth: true
    }
    Label {
        objectName: "NoteText"
        text: window.viewModel.note
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    MutedText {
        objectName: "PrivacyText"
        text: window.viewModel.privacyNote
        font.pixelSize: Theme.smallFontSize
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    ScrollView {
        id: scroll
        objectName: "DetailsScroll"
        Layout.fillWidth: true
        Layout.preferredHeight: 260
        padding: 1
        // Scroll bars show whenever the report does not fit.
        ScrollBar.horizontal.policy: scroll.contentWidth > scroll.availableWidth ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        ScrollBar.vertical.policy: scroll.contentHeight > scroll.availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        background: Rectangle {
            color: Theme.base
            border.color: Theme.line
            radius: 2
        }
        TextArea {
            objectName: "DetailsBox"
            text: window.viewModel.details
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.NoWrap
            font.family: Theme.monoFamily
            font.pixelSize: 12
        }
    }
    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        Layout.topMargin: 4
        AccentButton {
            objectName: "CopyButton"
            text: window.viewModel.texts.copy
            leftPadding: 14
            rightPadding: 14
            topPadding: 5
            bottomPadding: 5
            onClicked: window.viewModel.copyCommand.execute()
        }
        Button {
            objectName: "EmailButton"
            text: window.viewModel.texts.email
            leftPadding: 14
            rightPadding: 14
            topPadding: 5
            bottomPadding: 5
            ToolTip.text: window.viewModel.emailTooltip
            ToolTip.visible: hovered
            ToolTip.delay: 500
            onClicked: window.viewModel.emailCommand.execute()
        }
        Button {
            objectName: "OpenLogsButton"
            text: window.viewModel.texts.openLogsFolder
            leftPadding: 14
            rightPadding: 14
            topPadding: 5
            bottomPadding: 5
            onClicked: window.viewModel.openLogsFolderCommand.execute()
        }
        MutedText {
            objectName: "StatusText"
            text: window.viewModel.status
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.alignment: Qt.AlignVCenter
        }
        Button {
            objectName: "CloseButton"
            text: window.viewModel.texts.close
            leftPadding: 16
            rightPadding: 16
            topPadding: 5
            bottomPadding: 5
            onClicked: window.dialog.close()
        }
    }
}
