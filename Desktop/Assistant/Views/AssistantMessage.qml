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
    // The message's values, safe while the view lets go of a row.
    readonly property var texts: message ? message.texts : ({ thinking: "", run: "", skip: "", decisionHelp: "", copy: "" })
    readonly property bool isUser: message ? message.isUser : false
    readonly property bool isAction: message ? message.isAction : false
    readonly property bool isPending: message ? message.isPending : false
    readonly property bool isThinking: message ? message.isThinking : false
    readonly property bool canCopy: message ? message.canCopy : false
    readonly property bool showsResult: message ? message.showsResult : false
    readonly property bool hasNote: message ? message.hasNote : false
    readonly property string who: message ? message.who : ""
    readonly property string arguments: message ? message.arguments : ""
    readonly property string question: message ? message.question : ""
    readonly property string result: message ? message.result : ""
    readonly property string note: message ? message.note : ""
    // The room a message takes at most: 720, and 40 free on the other side.
    readonly property real room: Math.max(0, Math.min(720, width - 40))

    implicitHeight: bubble.height + 8

    Rectangle {
        id: bubble
        objectName: root.isUser ? "QuestionMessage" : root.isAction ? "ActionMessage" : "AnswerMessage"
        radius: 6
        color: root.isUser || root.isAction ? Theme.chrome : "transparent"
        border.color: Theme.line
        border.width: root.isUser ? 0 : 1
        width: root.isUser ? Math.min(root.room, content.implicitWidth + 20) : root.room
        x: root.isUser ? root.width - width : 0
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
                    text: root.who
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }
                IconButton {
                    objectName: "CopyButton"
                    iconKey: "IconCopy"
                    visible: root.canCopy
                    ToolTip.text: root.texts.copy
                    ToolTip.visible: hovered
                    Accessible.name: root.texts.copy
                    onClicked: root.assistant.copyCommand.execute(root.message)
                }
            }
            MutedText {
                objectName: "ThinkingText"
                text: root.texts.thinking
                visible: root.isThinking
            }
            // The text: an answer, or the model's words that came before an
            // action's call.
            Repeater {
                model: root.message ? root.message.blocks : null
                delegate: AssistantBlock {
                    assistant: root.assistant
                    Layout.fillWidth: true
                }
            }
            SelectableText {
                objectName: "ArgumentsText"
                text: root.arguments
                textFormat: TextEdit.PlainText
                value: true
                muted: true
                font.pixelSize: Theme.smallFontSize
                visible: root.isAction && text.length > 0
                Layout.fillWidth: true
            }
            ColumnLayout {
                objectName: "Decision"
                spacing: 6
                visible: root.isPending
                Layout.fillWidth: true
                Label {
                    objectName: "DecisionQuestion"
                    text: root.question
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
                id: resultScroll
                objectName: "ResultScroll"
                contentWidth: availableWidth
                visible: root.isAction && root.showsResult
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(140, resultText.implicitHeight)
                Layout.maximumHeight: 140
                SelectableText {
                    id: resultText
                    objectName: "ResultText"
                    width: resultScroll.availableWidth
                    text: root.result
                    textFormat: TextEdit.PlainText
                    font.pixelSize: Theme.smallFontSize
                }
            }
            MutedText {
                objectName: "NoteText"
                text: root.note
                textFormat: Text.PlainText
                font.pixelSize: Theme.smallFontSize
                wrapMode: Text.Wrap
                visible: root.hasNote
                Layout.fillWidth: true
            }
        }
    }
}
