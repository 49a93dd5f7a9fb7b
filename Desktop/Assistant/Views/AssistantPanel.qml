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
    readonly property Item question: body.item ? body.item.question : null

    signal popOutRequested()
    signal dockRequested()

    implicitWidth: 280
    implicitHeight: 480

    // A conversation without a copy function of its own copies through the
    // desktop's clipboard program.
    onViewModelChanged: ClipboardCopy.giveTo(viewModel)

    // Gives the question box the keyboard focus.
    function focusQuestion() {
        if (panel.question)
            panel.question.forceActiveFocus()
    }

    Connections {
        target: panel.viewModel
        function onFocusQuestionWanted(activate) {
            if (!panel.visible)
                return
            if (activate && panel.Window.window)
                panel.Window.window.requestActivate()
            panel.focusQuestion()
        }
    }

    // A click on the panel where no control takes it (the question box
    // while it takes no keys, say) takes the keys there: they go nowhere
    // rather than on to a control elsewhere in the window that the user
    // has left, which would act on them unseen.
    MouseArea {
        objectName: "KeysCatcher"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: mouse => {
            panel.forceActiveFocus(Qt.MouseFocusReason)
            mouse.accepted = false
        }
    }

    // Nothing shows until the panel has a conversation to show.
    Loader {
        id: body
        anchors.fill: parent
        anchors.margins: 12
        active: panel.viewModel !== null
        sourceComponent: bodyComponent
    }

    Component {
        id: bodyComponent

        ColumnLayout {
            id: content
            readonly property alias question: question
            readonly property var texts: panel.viewModel.texts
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
                        text: content.texts.title
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    MutedText {
                        objectName: "UsingText"
                        text: panel.viewModel.usingText
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.smallFontSize
                        elide: Text.ElideRight
                        visible: panel.viewModel.isSetUp
                        Layout.fillWidth: true
                    }
                }
                IconButton {
                    objectName: "ClearButton"
                    iconKey: "IconClear"
                    enabled: panel.viewModel.clearCommand.canExecute
                    ToolTip.text: content.texts.clearTip
                    ToolTip.visible: hovered
                    Accessible.name: content.texts.clear
                    onClicked: panel.viewModel.clearCommand.execute()
                }
                IconButton {
                    objectName: "SettingsButton"
                    iconKey: "IconSettings"
                    enabled: panel.viewModel.settingsCommand.canExecute
                    ToolTip.text: content.texts.settingsTip
                    ToolTip.visible: hovered
                    Accessible.name: content.texts.settings
                    onClicked: panel.viewModel.settingsCommand.execute(panel.Window.window)
                }
                IconButton {
                    objectName: "PopOutButton"
                    iconKey: "IconPopOut"
                    visible: panel.canPopOut
                    ToolTip.text: content.texts.popOutTip
                    ToolTip.visible: hovered
                    Accessible.name: content.texts.popOut
                    onClicked: panel.popOutRequested()
                }
                IconButton {
                    objectName: "DockButton"
                    iconKey: "IconDock"
                    visible: panel.canDock
                    ToolTip.text: content.texts.dockTip
                    ToolTip.visible: hovered
                    Accessible.name: content.texts.dock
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
                model: panel.viewModel.messages
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }

                header: ColumnLayout {
                    width: ListView.view.width
                    spacing: 0
                    Card {
                        objectName: "SetUpCard"
                        visible: !panel.viewModel.isSetUp
                        Layout.fillWidth: true
                        Layout.bottomMargin: 8
                        ColumnLayout {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            spacing: 8
                            Label {
                                text: content.texts.cardTitle
                                font.weight: Font.DemiBold
                                Layout.fillWidth: true
                            }
                            MutedText {
                                objectName: "SetUpText"
                                text: content.texts.cardText
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                            AccentButton {
                                objectName: "SetUpButton"
                                text: content.texts.setUp
                                enabled: panel.viewModel.settingsCommand.canExecute
                                Layout.alignment: Qt.AlignLeft
                                onClicked: panel.viewModel.settingsCommand.execute(panel.Window.window)
                            }
                        }
                    }
                    MutedText {
                        objectName: "HintText"
                        text: content.texts.hint
                        wrapMode: Text.Wrap
                        visible: panel.viewModel.isSetUp && panel.viewModel.isEmpty
                        Layout.fillWidth: true
                        Layout.bottomMargin: 12
                    }
                }

                delegate: AssistantMessage {
                    width: ListView.view.width
                    assistant: panel.viewModel
                }

                // The newest message in view: a message added or taken away
                // scrolls to the end, and while the view is at its end it
                // follows an answer that grows; scrolled back by the user, it
                // stays where the user put it until the next message.
                property bool following: true
                onCountChanged: {
                    following = true
                    Qt.callLater(conversation.positionViewAtEnd)
                }
                onContentHeightChanged: {
                    if (following)
                        Qt.callLater(conversation.positionViewAtEnd)
                }
                onMovementEnded: following = atYEnd
            }

            ErrorLabel {
                objectName: "ErrorText"
                text: panel.viewModel.error
                textFormat: Text.PlainText
                visible: panel.viewModel.hasError
                Layout.fillWidth: true
            }

            RowLayout {
                spacing: 8
                Layout.fillWidth: true

                ScrollView {
                    id: questionScroll
                    padding: 1
                    // The box takes keys once the assistant is set up; till
                    // then neither it nor its frame takes presses, so that a
                    // click there reaches the panel.
                    enabled: panel.viewModel.isSetUp
                    // Off while it takes no keys: a flat chrome patch without
                    // a field's fill and frame.
                    background: Rectangle {
                        objectName: "QuestionFrame"
                        color: questionScroll.enabled ? Theme.base : Theme.chrome
                        radius: 2
                        border.width: !questionScroll.enabled ? 0 : question.activeFocus ? 2 : 1
                        border.color: question.activeFocus ? Theme.accent : Theme.line
                    }
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(120, question.implicitHeight + topPadding + bottomPadding)
                    Layout.maximumHeight: 120
                    TextArea {
                        id: question
                        objectName: "Question"
                        text: panel.viewModel.input
                        textFormat: TextEdit.PlainText
                        placeholderText: content.texts.placeholder
                        wrapMode: TextEdit.Wrap
                        // The style cuts its placeholder where the panel is
                        // narrow; it wraps instead, and the box grows with it.
                        Component.onCompleted: {
                            for (let i = 0; i < children.length; ++i) {
                                const child = children[i]
                                if (child.text === placeholderText && child.elide !== undefined) {
                                    child.elide = Text.ElideNone
                                    child.wrapMode = Text.Wrap
                                }
                            }
                        }
                        onTextChanged: {
                            if (text !== panel.viewModel.input)
                                panel.viewModel.input = text
                        }
                        // Before the box takes the key: Ctrl+Enter sends rather
                        // than breaking the line.
                        Keys.onPressed: event => {
                            const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                            if (enter && (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier))) {
                                event.accepted = true
                                if (panel.viewModel.sendCommand.canExecute)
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
                        text: content.texts.ask
                        visible: !panel.viewModel.isBusy
                        enabled: panel.viewModel.sendCommand.canExecute
                        onClicked: panel.viewModel.sendCommand.execute()
                    }
                    Button {
                        objectName: "StopButton"
                        text: content.texts.stop
                        visible: panel.viewModel.isBusy
                        enabled: panel.viewModel.askCancelCommand.canExecute
                        onClicked: panel.viewModel.askCancelCommand.execute()
                    }
                }
            }
        }
    }
}
