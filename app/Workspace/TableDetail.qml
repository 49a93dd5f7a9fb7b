import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop
import Vantrel.Veilwork

// The selected table's detail: its name, why it is left out, its notes, and
// two tabs: how each column changes, and the preview of its first rows
// before and after.
Item {
    id: detail
    // Untyped on purpose: only the editor holds the workspace by a guarded
    // reference, so that it alone hears it go and takes this down first.
    property var viewModel
    readonly property var texts: viewModel.texts
    readonly property var table: viewModel.tableList.selectedTable
    // The column rows put each setting under its rule, not beside it, when
    // the third column would be narrower than a setting needs.
    readonly property bool compactColumns: columnList.width - 12 - 16 - 150 - 180 - 20 < 220

    MutedText {
        objectName: "PickHint"
        anchors.centerIn: parent
        text: detail.texts.pickHint
        visible: detail.viewModel.tableList.showsPickHint
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // ---- The table's header
        ColumnLayout {
            objectName: "TableHeader"
            visible: detail.table !== null
            spacing: 4
            Layout.bottomMargin: 8
            Layout.fillWidth: true

            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                CutText {
                    objectName: "TableName"
                    text: detail.table ? detail.table.name : ""
                    font.pixelSize: Theme.headingFontSize
                    font.weight: Font.DemiBold
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "ResetColumnsButton"
                    text: detail.texts.resetColumns
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 3
                    bottomPadding: 3
                    enabled: detail.viewModel.resetColumnsCommand.canExecute
                    onClicked: detail.viewModel.resetColumnsCommand.execute()
                    Layout.alignment: Qt.AlignVCenter
                }
            }
            ErrorLabel {
                objectName: "SkippedWhy"
                text: detail.table ? detail.table.skippedWhy : ""
                visible: detail.table !== null && detail.table.isLeftOut
                Layout.fillWidth: true
            }
            Repeater {
                model: detail.table ? detail.table.notes : []
                delegate: MutedText {
                    required property string modelData
                    text: modelData
                    font.pixelSize: Theme.smallFontSize
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.topMargin: 1
                    Layout.bottomMargin: 1
                }
            }
            MutedText {
                objectName: "TickHint"
                text: detail.texts.tickHint
                visible: detail.table !== null && !detail.table.isChecked
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        // ---- Columns and preview
        ColumnLayout {
            id: tabs
            objectName: "Tabs"
            visible: detail.table !== null && detail.table.hasColumns
            enabled: !detail.viewModel.status.isScrambling
            spacing: 0
            Layout.fillWidth: true
            Layout.fillHeight: true

            TabBar {
                objectName: "TabBar"
                currentIndex: detail.viewModel.detailTab
                onCurrentIndexChanged: {
                    if (currentIndex !== detail.viewModel.detailTab)
                        detail.viewModel.detailTab = currentIndex
                }
                Layout.fillWidth: true
                VantrelTabButton {
                    objectName: "ColumnsTab"
                    text: detail.texts.columnsTab
                    width: implicitWidth
                }
                VantrelTabButton {
                    objectName: "PreviewTab"
                    text: detail.texts.previewTab
                    width: implicitWidth
                }
            }

            // The tabs' pages. Not a StackLayout: Qt 6.4's leaves a page it
            // hides unlaid while its content changes (a note drawn over the
            // page's head when it shows again, or worse, a row that has gone
            // still measured), so each page lays itself out, shown or not.
            Item {
                objectName: "TabPages"
                Layout.fillWidth: true
                Layout.fillHeight: true

                // Columns
                ColumnLayout {
                    objectName: "ColumnsPage"
                    anchors.fill: parent
                    visible: detail.viewModel.detailTab === 0
                    spacing: 0
                    GridLayout {
                        columns: 3
                        columnSpacing: 10
                        Layout.leftMargin: 8
                        Layout.topMargin: 6
                        Layout.rightMargin: 8
                        Layout.bottomMargin: 4
                        Layout.fillWidth: true
                        ColumnTitle {
                            text: detail.texts.columnHeader
                            Layout.preferredWidth: 150
                        }
                        ColumnTitle {
                            text: detail.texts.changesByHeader
                            Layout.preferredWidth: 180
                        }
                        ColumnTitle {
                            text: detail.texts.settingHeader
                            visible: !detail.compactColumns
                            Layout.fillWidth: true
                        }
                    }
                    ListView {
                        id: columnList
                        objectName: "ColumnList"
                        model: detail.table ? detail.table.columns : null
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        // Rows are not reused: a reused row whose height
                        // follows its width (its texts wrap) could be left
                        // on show for a column that is gone (Qt 6.4).
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        ScrollBar.vertical: ScrollBar {}
                        delegate: ColumnRow {
                            width: ListView.view.width - 12
                            texts: detail.texts
                            compact: detail.compactColumns
                        }
                    }
                }

                // Preview
                ColumnLayout {
                    objectName: "PreviewPage"
                    anchors.fill: parent
                    visible: detail.viewModel.detailTab === 1
                    spacing: 6
                    GridLayout {
                        columns: 2
                        columnSpacing: 10
                        Layout.topMargin: 8
                        Layout.fillWidth: true
                        Button {
                            objectName: "PreviewRowsButton"
                            text: detail.texts.previewRows
                            leftPadding: 10
                            rightPadding: 10
                            topPadding: 4
                            bottomPadding: 4
                            enabled: detail.viewModel.previewCommand.canExecute
                            onClicked: detail.viewModel.previewCommand.execute()
                            Layout.alignment: Qt.AlignTop
                        }
                        MutedText {
                            objectName: "PreviewText"
                            text: detail.viewModel.preview ? detail.viewModel.preview.text : detail.texts.noPreview
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignVCenter
                        }
                    }
                    Repeater {
                        model: detail.viewModel.preview ? detail.viewModel.preview.notes : []
                        delegate: MutedText {
                            objectName: "PreviewNote"
                            required property string modelData
                            text: modelData
                            font.pixelSize: Theme.smallFontSize
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                            Layout.topMargin: 1
                            Layout.bottomMargin: 1
                        }
                    }
                    Flickable {
                        id: grid
                        objectName: "PreviewGrid"
                        clip: true
                        contentWidth: gridBody.implicitWidth
                        contentHeight: gridBody.implicitHeight
                        boundsBehavior: Flickable.StopAtBounds
                        Layout.topMargin: 2
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        ScrollBar.vertical: ScrollBar {}
                        ScrollBar.horizontal: ScrollBar {}

                        Column {
                            id: gridBody
                            visible: detail.viewModel.preview !== null
                            Row {
                                objectName: "PreviewHeader"
                                Repeater {
                                    model: detail.viewModel.preview ? detail.viewModel.preview.columns : []
                                    delegate: PreviewCell {
                                        required property var modelData
                                        width: modelData.width
                                        text: modelData.name
                                        header: true
                                    }
                                }
                            }
                            Repeater {
                                model: detail.viewModel.preview ? detail.viewModel.preview.rows : []
                                delegate: Row {
                                    id: gridRow
                                    required property var modelData
                                    Repeater {
                                        model: gridRow.modelData.cells
                                        delegate: PreviewCell {
                                            required property var modelData
                                            width: modelData.width
                                            text: modelData.text
                                            isNull: modelData.isNull
                                            isChanged: modelData.isChanged
                                            isState: modelData.isState
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        // Without the tabs the header stays at the top.
        Item {
            visible: !tabs.visible
            Layout.fillHeight: true
        }
    }
}
