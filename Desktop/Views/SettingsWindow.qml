import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop

// The settings dialog. Enter saves, Escape cancels (the dialog host).
DialogWindow {
    id: window
    required property DialogSession dialog
    required property SettingsViewModel viewModel
    readonly property var texts: viewModel.texts

    title: texts.title
    dialogWidth: 560
    contentSpacing: 16
    initialFocus: tenantBox

    ColumnLayout {
        spacing: 6
        Layout.fillWidth: true
        Label {
            text: window.texts.tenant
            font.weight: Font.DemiBold
        }
        TextField {
            id: tenantBox
            objectName: "TenantBox"
            text: window.viewModel.tenantId
            placeholderText: window.texts.tenantPlaceholder
            onTextEdited: window.viewModel.tenantId = text
            Layout.fillWidth: true
        }
        MutedText {
            text: window.texts.tenantHelp
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    ColumnLayout {
        spacing: 6
        Layout.fillWidth: true
        Label {
            text: window.texts.rulesFile
            font.weight: Font.DemiBold
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            TextField {
                objectName: "RulesFileBox"
                text: window.viewModel.rulesFile
                placeholderText: window.texts.rulesFilePlaceholder
                onTextEdited: window.viewModel.rulesFile = text
                Layout.fillWidth: true
            }
            Button {
                objectName: "BrowseButton"
                text: window.texts.browse
                enabled: window.viewModel.browseCommand.canExecute
                onClicked: window.viewModel.browseCommand.execute()
            }
        }
        MutedText {
            text: window.texts.rulesFileHelp
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    ColumnLayout {
        spacing: 6
        Layout.fillWidth: true
        Label {
            text: window.texts.theme
            font.weight: Font.DemiBold
        }
        VantrelComboBox {
            objectName: "ThemeBox"
            model: window.viewModel.themeNames
            currentIndex: window.viewModel.themeIndex
            onActivated: index => window.viewModel.themeIndex = index
            Layout.minimumWidth: 200
        }
        MutedText {
            text: window.texts.themeHelp
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    ColumnLayout {
        spacing: 6
        Layout.fillWidth: true
        VantrelCheckBox {
            objectName: "UseAzureCliBox"
            text: window.texts.useAzureCli
            checked: window.viewModel.useAzureCli
            onToggled: window.viewModel.useAzureCli = checked
            padding: 0
        }
        MutedText {
            text: window.texts.useAzureCliHelp
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    ColumnLayout {
        spacing: 6
        Layout.fillWidth: true
        VantrelCheckBox {
            objectName: "DiagnosticsBox"
            text: window.texts.diagnostics
            checked: window.viewModel.diagnostics
            onToggled: window.viewModel.diagnostics = checked
            padding: 0
        }
        MutedText {
            text: window.texts.diagnosticsHelp
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            CutText {
                objectName: "LogsFolderText"
                text: window.viewModel.logsFolder
                color: Theme.mutedText
                font.pixelSize: Theme.smallFontSize
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
            }
            Button {
                objectName: "OpenLogsButton"
                text: window.texts.openLogsFolder
                onClicked: window.viewModel.openLogsFolderCommand.execute()
            }
        }
    }

    ErrorLabel {
        objectName: "ErrorText"
        text: window.viewModel.error
        visible: window.viewModel.hasError
        Layout.fillWidth: true
    }

    RowLayout {
        spacing: 10
        Layout.alignment: Qt.AlignRight
        AccentButton {
            objectName: "SaveButton"
            text: window.texts.save
            enabled: window.viewModel.saveCommand.canExecute
            onClicked: window.viewModel.saveCommand.execute()
        }
        Button {
            objectName: "CancelButton"
            text: window.texts.cancel
            onClicked: window.dialog.answer(false)
        }
    }
}
