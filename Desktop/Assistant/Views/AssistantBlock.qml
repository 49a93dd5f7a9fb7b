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
    // The block's values, safe while the view lets go of a row.
    readonly property bool isCode: block ? block.isCode : false
    readonly property string text: block ? block.text : ""
    readonly property string language: block ? block.language : ""
    readonly property bool rich: !isCode && InlineCode.hasCode(text)

    implicitWidth: isCode ? code.implicitWidth : rich ? richProse.implicitWidth : prose.implicitWidth
    implicitHeight: (isCode ? code.height : rich ? richProse.height : prose.height) + 6

    SelectableText {
        id: prose
        objectName: "ProseText"
        width: root.width
        visible: !root.isCode && !root.rich
        textFormat: TextEdit.PlainText
        text: visible ? root.text : ""
    }
    SelectableText {
        id: richProse
        objectName: "RichProseText"
        width: root.width
        visible: root.rich
        textFormat: TextEdit.RichText
        text: root.rich ? InlineCode.html(root.text, Theme.chrome, Theme.monoFamily) : ""
    }
    Rectangle {
        id: code
        objectName: "CodeBlock"
        visible: root.isCode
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
                    text: root.language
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
                    onClicked: root.assistant.copyTextCommand.execute(root.text)
                }
            }
            SelectableText {
                objectName: "CodeText"
                text: root.isCode ? root.text : ""
                textFormat: TextEdit.PlainText
                value: true
                font.pixelSize: Theme.smallFontSize
                Layout.fillWidth: true
                Layout.topMargin: 4
            }
        }
    }
}
