import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop
import Vantrel.Desktop.Assistant

// One block of an answer: prose, its inline code in the monospace family,
// or a code block with its language and a button that copies it. The model's
// text never becomes markup: plain prose shows as plain text, and prose with
// inline code as rich text made only of escaped runs.
Item {
    id: root

    required property AssistantBlockViewModel modelData
    property AssistantViewModel assistant
    readonly property AssistantBlockViewModel block: modelData
    readonly property bool rich: !block.isCode && InlineCode.hasCode(block.text)

    implicitWidth: block.isCode ? code.implicitWidth : rich ? richProse.implicitWidth : prose.implicitWidth
    implicitHeight: (block.isCode ? code.height : rich ? richProse.height : prose.height) + 6

    SelectableText {
        id: prose
        objectName: "ProseText"
        width: root.width
        visible: !root.block.isCode && !root.rich
        textFormat: TextEdit.PlainText
        text: visible ? root.block.text : ""
    }
    SelectableText {
        id: richProse
        objectName: "RichProseText"
        width: root.width
        visible: root.rich
        textFormat: TextEdit.RichText
        text: root.rich ? InlineCode.html(root.block.text, Theme.chrome, Theme.monoFamily) : ""
    }
    Rectangle {
        id: code
        objectName: "CodeBlock"
        visible: root.block.isCode
        width: root.width
        height: codeContent.implicitHeight + 12
        implicitWidth: codeContent.implicitWidth + 16
        radius: 4
        color: Theme.chrome

        ColumnLayout {
            id: codeContent
            x: 8
            y: 6
            width: code.width - 16
            spacing: 0
            RowLayout {
                spacing: 4
                Layout.fillWidth: true
                ColumnTitle {
                    objectName: "LanguageText"
                    text: root.block.language
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }
                IconButton {
                    objectName: "CopyCodeButton"
                    iconKey: "IconCopy"
                    ToolTip.text: root.assistant ? root.assistant.texts.copyCodeTip : ""
                    ToolTip.visible: hovered
                    Accessible.name: root.assistant ? root.assistant.texts.copy : ""
                    onClicked: root.assistant.copyTextCommand.execute(root.block.text)
                }
            }
            SelectableText {
                objectName: "CodeText"
                text: root.block.isCode ? root.block.text : ""
                textFormat: TextEdit.PlainText
                value: true
                font.pixelSize: Theme.smallFontSize
                Layout.fillWidth: true
                Layout.topMargin: 4
            }
        }
    }
}
