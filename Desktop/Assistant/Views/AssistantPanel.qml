import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop
import Vantrel.Desktop.Assistant

// The conversation: a header with the provider in use and its buttons, the
// set-up card while no provider is set up, the messages, the error line and
// the question box. Ctrl+Enter (or Meta+Enter) sends; Enter alone breaks
// the line.
Item {
    id: panel

    property AssistantViewModel viewModel
    property bool canPopOut: false
    property bool canDock: false
    readonly property var texts: viewModel ? viewModel.texts : ({})

    signal popOutRequested()
    signal dockRequested()

    implicitWidth: 280
    implicitHeight: 480

    // Gives the question box the keyboard focus.
    function focusQuestion() {
        question.forceActiveFocus()
    }

    Connections {
        target: panel.viewModel
        function onFocusQuestion() {
            if (panel.visible)
                panel.focusQuestion()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            objectName: "Header"
            spacing: 8
            Layout.fillWidth: true

            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                Label {
                    objectName: "TitleText"
                    text: panel.texts.title
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                MutedText {
                    objectName: "UsingText"
                    text: panel.viewModel ? panel.viewModel.usingText : ""
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.smallFontSize
                    elide: Text.ElideRight
                    visible: panel.viewModel ? panel.viewModel.isSetUp : false
                    Layout.fillWidth: true
                }
            }
            IconButton {
                objectName: "ClearButton"
                iconKey: "IconClear"
                enabled: panel.viewModel ? panel.viewModel.clearCommand.canExecute : false
                ToolTip.text: panel.texts.clearTip
                ToolTip.visible: hovered
                Accessible.name: panel.texts.clear
                onClicked: panel.viewModel.clearCommand.execute()
            }
            IconButton {
                objectName: "SettingsButton"
                iconKey: "IconSettings"
                enabled: panel.viewModel ? panel.viewModel.settingsCommand.canExecute : false
                ToolTip.text: panel.texts.settingsTip
                ToolTip.visible: hovered
                Accessible.name: panel.texts.settings
                onClicked: panel.viewModel.settingsCommand.execute(panel.Window.window)
            }
            IconButton {
                objectName: "PopOutButton"
                iconKey: "IconPopOut"
                visible: panel.canPopOut
                ToolTip.text: panel.texts.popOutTip
                ToolTip.visible: hovered
                Accessible.name: panel.texts.popOut
                onClicked: panel.popOutRequested()
            }
            IconButton {
                objectName: "DockButton"
                iconKey: "IconDock"
                visible: panel.canDock
                ToolTip.text: panel.texts.dockTip
                ToolTip.visible: hovered
                Accessible.name: panel.texts.dock
                onClicked: panel.dockRequested()
            }
        }

        ListView {
            id: conversation
            objectName: "Conversation"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: panel.viewModel ? panel.viewModel.messages : null
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }

            header: ColumnLayout {
                width: ListView.view.width
                spacing: 0
                Card {
                    objectName: "SetUpCard"
                    visible: panel.viewModel ? !panel.viewModel.isSetUp : false
                    Layout.fillWidth: true
                    Layout.bottomMargin: 8
                    ColumnLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 8
                        Label {
                            text: panel.texts.cardTitle
                            font.weight: Font.DemiBold
                            Layout.fillWidth: true
                        }
                        MutedText {
                            objectName: "SetUpText"
                            text: panel.texts.cardText
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                        AccentButton {
                            objectName: "SetUpButton"
                            text: panel.texts.setUp
                            enabled: panel.viewModel ? panel.viewModel.settingsCommand.canExecute : false
                            Layout.alignment: Qt.AlignLeft
                            onClicked: panel.viewModel.settingsCommand.execute(panel.Window.window)
                        }
                    }
                }
                MutedText {
                    objectName: "HintText"
                    text: panel.texts.hint
                    wrapMode: Text.Wrap
                    visible: panel.viewModel ? panel.viewModel.isSetUp && panel.viewModel.isEmpty : false
                    Layout.fillWidth: true
                    Layout.bottomMargin: 12
                }
            }

            delegate: AssistantMessage {
                width: ListView.view.width
                assistant: panel.viewModel
            }

            // The newest message in view: a message added or taken away
            // scrolls to the end; text growing inside one does not.
            onCountChanged: Qt.callLater(conversation.positionViewAtEnd)
        }

        ErrorLabel {
            objectName: "ErrorText"
            text: panel.viewModel ? panel.viewModel.error : ""
            textFormat: Text.PlainText
            visible: panel.viewModel ? panel.viewModel.hasError : false
            Layout.fillWidth: true
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            ScrollView {
                id: questionScroll
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(120, question.implicitHeight)
                Layout.maximumHeight: 120
                TextArea {
                    id: question
                    objectName: "Question"
                    text: panel.viewModel ? panel.viewModel.input : ""
                    textFormat: TextEdit.PlainText
                    placeholderText: panel.texts.placeholder
                    wrapMode: TextEdit.Wrap
                    enabled: panel.viewModel ? panel.viewModel.isSetUp : false
                    onTextChanged: {
                        if (panel.viewModel && text !== panel.viewModel.input)
                            panel.viewModel.input = text
                    }
                    // Before the box takes the key: Ctrl+Enter sends rather
                    // than breaking the line.
                    Keys.onPressed: event => {
                        const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                        if (enter && (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier))) {
                            event.accepted = true
                            if (panel.viewModel && panel.viewModel.sendCommand.canExecute)
                                panel.viewModel.sendCommand.execute()
                        }
                    }
                }
            }
            ColumnLayout {
                spacing: 0
                Layout.alignment: Qt.AlignBottom
                AccentButton {
                    objectName: "AskButton"
                    text: panel.texts.ask
                    visible: panel.viewModel ? !panel.viewModel.isBusy : true
                    enabled: panel.viewModel ? panel.viewModel.sendCommand.canExecute : false
                    onClicked: panel.viewModel.sendCommand.execute()
                }
                Button {
                    objectName: "StopButton"
                    text: panel.texts.stop
                    visible: panel.viewModel ? panel.viewModel.isBusy : false
                    enabled: panel.viewModel ? panel.viewModel.askCancelCommand.canExecute : false
                    onClicked: panel.viewModel.askCancelCommand.execute()
                }
            }
        }
    }
}
