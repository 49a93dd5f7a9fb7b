import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop
import Vantrel.Desktop.Assistant

// The assistant's settings: provider, key, model and endpoint, with a test.
// Enter saves, Escape cancels (the dialog host).
DialogWindow {
    id: window
    required property DialogSession dialog
    required property AssistantSettingsViewModel viewModel
    readonly property var texts: viewModel.texts

    title: texts.title
    dialogWidth: 560
    initialFocus: providerBox
    contentSpacing: 16

    MutedText {
        objectName: "NoteText"
        text: window.texts.note
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    ColumnLayout {
        spacing: 6
        Layout.fillWidth: true
        Label {
            text: window.texts.provider
            font.weight: Font.DemiBold
        }
        VantrelComboBox {
            id: providerBox
            objectName: "ProviderBox"
            model: window.viewModel.providerNames
            currentIndex: window.viewModel.providerIndex
            onActivated: index => window.viewModel.providerIndex = index
            Layout.minimumWidth: 200
        }
    }

    ColumnLayout {
        spacing: 6
        Layout.fillWidth: true
        Label {
            text: window.texts.key
            font.weight: Font.DemiBold
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            TextField {
                objectName: "KeyBox"
                text: window.viewModel.key
                echoMode: TextInput.Password
                passwordCharacter: "*"
                placeholderText: window.texts.keyPlaceholder
                onTextEdited: window.viewModel.key = text
                Layout.fillWidth: true
            }
            Button {
                objectName: "ForgetKeyButton"
                text: window.texts.forgetKey
                visible: window.viewModel.hasKey
                onClicked: window.viewModel.forgetKeyCommand.execute()
            }
        }
        MutedText {
            objectName: "KeyNoteText"
            text: window.viewModel.keyNote
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    ColumnLayout {
        spacing: 6
        Layout.fillWidth: true
        Label {
            text: window.texts.model
            font.weight: Font.DemiBold
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            // An editable drop-down: the model as typed, or picked from the
            // provider's list once it has been read.
            TextField {
                id: modelBox
                objectName: "ModelBox"
                readonly property Menu list: modelList
                text: window.viewModel.model
                placeholderText: window.texts.modelPlaceholder
                rightPadding: pick.visible ? pick.width + 8 : leftPadding
                onTextEdited: window.viewModel.model = text
                Layout.fillWidth: true

                ToolButton {
                    id: pick
                    objectName: "ModelListButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 2
                    anchors.verticalCenter: parent.verticalCenter
                    height: parent.height - 4
                    width: height
                    visible: window.viewModel.models.length > 0
                    text: "\u25BE"
                    Accessible.name: window.texts.pickModel
                    ToolTip.text: window.texts.pickModel
                    ToolTip.visible: hovered
                    onClicked: modelList.open()
                }

                Menu {
                    id: modelList
                    objectName: "ModelList"
                    y: modelBox.height
                    width: modelBox.width
                    // Kept inside the dialog, moved up where it would not fit.
                    margins: 4
                    palette.window: Theme.base

                    Instantiator {
                        model: window.viewModel.models
                        delegate: VantrelMenuItem {
                            required property string modelData
                            objectName: "ModelChoice"
                            text: modelData
                            font.weight: modelData === window.viewModel.model ? Font.DemiBold : Font.Normal
                            onTriggered: window.viewModel.model = modelData
                        }
                        onObjectAdded: (index, object) => modelList.insertItem(index, object)
                        onObjectRemoved: (index, object) => modelList.removeItem(object)
                    }
                }
            }

            Button {
                objectName: "ListModelsButton"
                text: window.texts.listModels
                enabled: window.viewModel.listModelsCommand.canExecute
                ToolTip.text: window.texts.listModelsTip
                ToolTip.visible: hovered
                onClicked: window.viewModel.listModelsCommand.execute()
            }
        }
        MutedText {
            objectName: "ModelsNoteText"
            text: window.viewModel.modelsNote
            wrapMode: Text.Wrap
            visible: text.length > 0
            Layout.fillWidth: true
        }
        MutedText {
            text: window.texts.modelHelp
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    ColumnLayout {
        spacing: 6
        Layout.fillWidth: true
        Label {
            text: window.texts.endpoint
            font.weight: Font.DemiBold
        }
        TextField {
            objectName: "EndpointBox"
            text: window.viewModel.endpoint
            placeholderText: window.texts.endpointPlaceholder
            onTextEdited: window.viewModel.endpoint = text
            Layout.fillWidth: true
        }
        MutedText {
            text: window.texts.endpointHelp
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        MutedText {
            objectName: "SendsToText"
            text: window.viewModel.sendsTo
            textFormat: Text.PlainText
            visible: text.length > 0
            font.weight: Font.DemiBold
            Layout.fillWidth: true
        }
    }

    ErrorLabel {
        objectName: "ErrorText"
        text: window.viewModel.error
        textFormat: Text.PlainText
        visible: window.viewModel.hasError
        Layout.fillWidth: true
    }

    Label {
        objectName: "TestResultText"
        text: window.viewModel.testResult
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        visible: window.viewModel.hasTestResult
        Layout.fillWidth: true
    }

    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        CutText {
            objectName: "FileText"
            text: window.viewModel.file
            textFormat: Text.PlainText
            color: Theme.mutedText
            font.pixelSize: Theme.smallFontSize
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }
        RowLayout {
            spacing: 10
            Button {
                objectName: "TestButton"
                text: window.texts.test
                enabled: window.viewModel.testCommand.canExecute
                onClicked: window.viewModel.testCommand.execute()
            }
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
}
