import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop
import Vantrel.Desktop.Assistant

// One message of the conversation: a question on the right, an answer or an
// action on the left. An action that waits shows what it asks, Run and Skip.
Item {
    id: root

    required property AssistantMessageViewModel modelData
    property AssistantViewModel assistant
    readonly property AssistantMessageViewModel message: modelData
    readonly property var texts: message.texts
    // The room a message takes at most: 720, and 40 free on the other side.
    readonly property real room: Math.max(0, Math.min(720, width - 40))

    implicitHeight: bubble.height + 8

    Rectangle {
        id: bubble
        objectName: root.message.isUser ? "Question" : root.message.isAction ? "Action" : "Answer"
        radius: 6
        color: root.message.isUser || root.message.isAction ? Theme.chrome : "transparent"
        border.color: Theme.line
        border.width: root.message.isUser ? 0 : 1
        width: root.message.isUser ? Math.min(root.room, content.implicitWidth + 20) : root.room
        x: root.message.isUser ? root.width - width : 0
        height: content.implicitHeight + 16

        ColumnLayout {
            id: content
            x: 10
            y: 8
            width: bubble.width - 20
            spacing: 4

            RowLayout {
                spacing: 4
                Layout.fillWidth: true
                ColumnTitle {
                    objectName: "WhoText"
                    text: root.message.who
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }
                IconButton {
                    objectName: "CopyButton"
                    iconKey: "IconCopy"
                    visible: root.message.canCopy
                    ToolTip.text: root.texts.copy
                    ToolTip.visible: hovered
                    Accessible.name: root.texts.copy
                    onClicked: root.assistant.copyCommand.execute(root.message)
                }
            }
            MutedText {
                objectName: "ThinkingText"
                text: root.texts.thinking
                visible: root.message.isThinking
            }
            SelectableText {
                objectName: "ArgumentsText"
                text: root.message.arguments
                textFormat: TextEdit.PlainText
                value: true
                muted: true
                font.pixelSize: Theme.smallFontSize
                visible: root.message.isAction && text.length > 0
                Layout.fillWidth: true
            }
            ColumnLayout {
                objectName: "Decision"
                spacing: 6
                visible: root.message.isPending
                Layout.fillWidth: true
                Label {
                    objectName: "DecisionQuestion"
                    text: root.message.question
                    textFormat: Text.PlainText
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                RowLayout {
                    spacing: 8
                    AccentButton {
                        objectName: "RunButton"
                        text: root.texts.run
                        onClicked: root.message.runCommand.execute()
                    }
                    Button {
                        objectName: "SkipButton"
                        text: root.texts.skip
                        onClicked: root.message.skipCommand.execute()
                    }
                }
                MutedText {
                    text: root.texts.decisionHelp
                    font.pixelSize: Theme.smallFontSize
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            ScrollView {
                objectName: "ResultScroll"
                visible: root.message.isAction && root.message.hasResult
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(140, resultText.implicitHeight)
                Layout.maximumHeight: 140
                SelectableText {
                    id: resultText
                    objectName: "ResultText"
                    text: root.message.result
                    textFormat: TextEdit.PlainText
                    font.pixelSize: Theme.smallFontSize
                }
            }
            Repeater {
                model: root.message.blocks
                delegate: AssistantBlock {
                    assistant: root.assistant
                    Layout.fillWidth: true
                }
            }
            MutedText {
                objectName: "NoteText"
                text: root.message.note
                textFormat: Text.PlainText
                font.pixelSize: Theme.smallFontSize
                wrapMode: Text.Wrap
                visible: root.message.hasNote
                Layout.fillWidth: true
            }
        }
    }
}
