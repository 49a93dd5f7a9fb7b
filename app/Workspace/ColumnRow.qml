import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop
import Vantrel.Veilwork

// One column of the selected table: its name and type, the rule that
// changes it, the one input that rule takes (or the automatic setting's
// words), and why. Where the list is too narrow for the setting beside the
// rule, the setting goes under the rule, beside the type (`compact`).
RowFrame {
    id: row
    required property var modelData
    required property int index
    property var texts: ({})
    property bool compact: false
    readonly property var column: modelData

    objectName: "ColumnRow_" + column.name
    leftPadding: 8
    rightPadding: 8
    topPadding: 6
    bottomPadding: 7

    contentItem: GridLayout {
        columns: 3
        columnSpacing: 10
        rowSpacing: 4

        // Row 1
        CutText {
            objectName: "ColumnName"
            text: row.column.name
            font.weight: row.column.isChosen ? Font.Bold : Font.Normal
            Layout.row: 0
            Layout.column: 0
            Layout.preferredWidth: 150
            Layout.maximumWidth: 150
            Layout.alignment: Qt.AlignVCenter
        }
        Item {
            implicitHeight: Math.max(ruleBox.implicitHeight, fixedText.implicitHeight)
            Layout.row: 0
            Layout.column: 1
            Layout.preferredWidth: 180
            Layout.maximumWidth: 180
            VantrelComboBox {
                id: ruleBox
                objectName: "RuleBox"
                anchors.left: parent.left
                anchors.right: parent.right
                visible: row.column.canChoose
                model: row.column.ruleChoices
                textRole: "label"
                currentIndex: row.column.selectedRuleIndex
                onActivated: index => row.column.selectedRuleIndex = index
            }
            Label {
                id: fixedText
                objectName: "FixedText"
                anchors.verticalCenter: parent.verticalCenter
                text: row.column.fixedText
                visible: !row.column.canChoose
            }
        }
        Item {
            // As high as the setting on show.
            implicitHeight: {
                const c = row.column
                const shown = [[c.showsAutomatic, automatic], [c.showsGenerator, generatorLoader], [c.showsValue, valueBox],
                               [c.showsKeep, keepRow], [c.showsPercent, percentRow], [c.showsDays, daysRow]]
                let high = 0
                for (const [shows, setting] of shown)
                    if (shows)
                        high = Math.max(high, setting.implicitHeight)
                return high
            }
            Layout.row: row.compact ? 1 : 0
            Layout.column: row.compact ? 1 : 2
            Layout.columnSpan: row.compact ? 2 : 1
            Layout.fillWidth: true
            Layout.minimumWidth: 120

            CutText {
                id: automatic
                objectName: "AutomaticSetting"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: row.column.automaticSetting
                color: Theme.mutedText
                visible: row.column.showsAutomatic
            }
            Loader {
                id: generatorLoader
                anchors.left: parent.left
                anchors.right: parent.right
                active: row.column.showsGenerator
                visible: active
                sourceComponent: VantrelComboBox {
                    id: generatorBox
                    objectName: "GeneratorBox"
                    model: row.column.generatorChoices
                    textRole: "label"
                    currentIndex: row.column.selectedGeneratorIndex
                    onActivated: index => row.column.selectedGeneratorIndex = index
                    popup.height: Math.min(420, popup.contentItem.implicitHeight + popup.topPadding + popup.bottomPadding)
                    delegate: VantrelMenuItem {
                        id: generatorItem
                        required property var modelData
                        required property int index
                        width: ListView.view.width
                        highlighted: generatorBox.highlightedIndex === index
                        contentItem: RowLayout {
                            spacing: 12
                            CutText {
                                text: modelData.label
                                font.weight: generatorBox.currentIndex === index ? Font.DemiBold : Font.Normal
                                Layout.fillWidth: true
                            }
                            MutedText {
                                text: modelData.group
                                color: generatorItem.mutedColor
                                font.pixelSize: 11
                                Layout.alignment: Qt.AlignVCenter
                            }
                        }
                    }
                }
            }
            TextField {
                id: valueBox
                objectName: "ValueBox"
                anchors.left: parent.left
                anchors.right: parent.right
                visible: row.column.showsValue
                text: row.column.value
                // The value the rows get, drawn as it is (see CutText).
                font.preferShaping: false
                placeholderText: row.texts.valuePlaceholder
                selectByMouse: true
                // Written back when the box loses the focus (or on Enter),
                // not at each keystroke.
                onEditingFinished: row.column.value = text
            }
            RowLayout {
                id: keepRow
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 8
                visible: row.column.showsKeep
                NumberBox {
                    objectName: "KeepBox"
                    value: row.column.keep
                    from: 0
                    to: 100
                    placeholderText: row.texts.keepPlaceholder
                    Layout.preferredWidth: 110
                    onEdited: next => row.column.keep = next
                }
                MutedText {
                    text: row.texts.keepLabel
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }
            }
            RowLayout {
                id: percentRow
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 8
                visible: row.column.showsPercent
                NumberBox {
                    objectName: "PercentBox"
                    value: row.column.percent
                    from: 1
                    to: 100
                    placeholderText: row.texts.percentPlaceholder
                    Layout.preferredWidth: 110
                    onEdited: next => row.column.percent = next
                }
                MutedText {
                    text: row.texts.percentLabel
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }
            }
            RowLayout {
                id: daysRow
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 8
                visible: row.column.showsDays
                NumberBox {
                    objectName: "DaysBox"
                    value: row.column.days
                    from: 1
                    to: 36500
                    stepSize: 30
                    grouped: true
                    placeholderText: row.texts.daysPlaceholder
                    Layout.preferredWidth: 110
                    onEdited: next => row.column.days = next
                }
                MutedText {
                    text: row.texts.daysLabel
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }
            }
        }

        // Row 2
        CutText {
            objectName: "TypeText"
            text: row.column.typeText
            color: Theme.mutedText
            font.pixelSize: Theme.smallFontSize
            Layout.row: 1
            Layout.column: 0
            Layout.preferredWidth: 150
            Layout.maximumWidth: 150
            Layout.alignment: Qt.AlignTop
        }

        // Row 3
        MutedText {
            objectName: "WhyText"
            Layout.row: 2
            Layout.column: 0
            text: row.column.why
            font.pixelSize: Theme.smallFontSize
            wrapMode: Text.Wrap
            Layout.columnSpan: 3
            Layout.fillWidth: true
        }
    }
}
