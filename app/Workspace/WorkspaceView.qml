import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop
import Vantrel.Veilwork

// The editor of one saved scramble: which database it changes, the run
// settings, the actions, what is going on, the suggestion and the problems;
// below them the tables beside the selected table's detail.
Pane {
    id: view
    property WorkspaceViewModel viewModel
    // What the editor shows: set only once the editor of the workspace
    // before has been taken down, and never back to null, so that no binding
    // ever sees a workspace that is gone (untyped: the editor hears nothing
    // when it goes).
    property var workspace: null
    readonly property var texts: workspace ? workspace.texts : ({})

    padding: 16
    background: null

    // Double-click on the database box: the main window picks another
    // database for this saved scramble, when it can now.
    function changeDatabase() {
        const owner = view.Window.window
        const main = owner ? owner.viewModel : null
        const command = main ? main.changeDatabaseCommand : null
        if (!command || !command.canExecuteWith(undefined))
            return false
        command.execute()
        return true
    }

    // The editor is built afresh for each workspace, and taken down before
    // any of its bindings could see the workspace go.
    function show() {
        editorLoader.sourceComponent = undefined
        if (!viewModel)
            return
        workspace = viewModel
        editorLoader.sourceComponent = editor
    }
    onViewModelChanged: show()
    Component.onCompleted: show()
    Loader {
        id: editorLoader
        anchors.fill: parent
    }

    Component {
        id: editor

    // When the window is too short for the strip at the top and a body that
    // shows some tables and columns, the editor scrolls as a whole (by the
    // wheel and its scroll bar: a drag belongs to the controls under it).
    Flickable {
        id: page
        objectName: "EditorPage"
        readonly property bool scrolls: contentHeight > height
        clip: true
        interactive: false
        contentWidth: width
        contentHeight: Math.max(height, strip.implicitHeight + 12 + body.minimumHeight)
        // In the editor's right margin, beside what it scrolls.
        ScrollBar.vertical: ScrollBar {
            parent: page.parent
            anchors.top: page.top
            anchors.bottom: page.bottom
            anchors.left: page.right
            anchors.leftMargin: 3
            policy: page.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
        WheelHandler {
            enabled: page.scrolls
            onWheel: event => page.contentY = Math.max(0, Math.min(page.contentHeight - page.height,
                                                                   page.contentY - event.angleDelta.y / 2))
        }

    // The strip at the top and the body under it, placed by a positioner
    // and anchors: a ColumnLayout here can miss a change of width made while
    // the main window's layout places the assistant's dock, and keep its
    // children at the old width (Qt 6.4).
    Item {
        width: page.width
        height: page.contentHeight

        // ---- Top strip
        Column {
            id: strip
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 8

            Rectangle {
                id: databaseBox
                objectName: "DatabaseBox"
                color: Theme.chrome
                radius: 4
                width: Math.min(560, parent.width)
                implicitHeight: databaseText.implicitHeight + 12
                ToolTip.text: view.texts.databaseTip
                // A cut name or description shows its own whole text instead.
                ToolTip.visible: databaseHover.hovered && !titleText.truncated && !detailText.truncated
                ToolTip.delay: 600

                Rectangle {
                    width: 4
                    height: parent.height
                    radius: 2
                    color: Theme.warnBackground
                }
                ColumnLayout {
                    id: databaseText
                    x: 16
                    y: 6
                    width: parent.width - 28
                    spacing: 1
                    ColumnTitle {
                        text: view.texts.database
                    }
                    CutText {
                        id: titleText
                        objectName: "TitleText"
                        text: view.workspace.title
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        Layout.fillWidth: true
                    }
                    CutText {
                        id: detailText
                        objectName: "DetailText"
                        text: view.workspace.detail
                        color: Theme.mutedText
                        font.pixelSize: Theme.smallFontSize
                        Layout.fillWidth: true
                    }
                }
                HoverHandler {
                    id: databaseHover
                }
                TapHandler {
                    onDoubleTapped: view.changeDatabase()
                }
            }

            // The settings wrap onto more lines where the room is narrow.
            Flow {
                id: settingsRow
                objectName: "SettingsRow"
                width: parent.width
                enabled: !view.workspace.status.isBusy
                spacing: 0

                RowLayout {
                    spacing: 8
                    Label {
                        text: view.texts.seed
                        Layout.alignment: Qt.AlignVCenter
                    }
                    NumberBox {
                        objectName: "SeedBox"
                        value: view.workspace.settings.seed
                        from: 0
                        to: 2147483647
                        placeholderText: view.texts.seedPlaceholder
                        Layout.preferredWidth: 190
                        ToolTip.text: view.texts.seedTip
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        onEdited: next => view.workspace.settings.seed = next
                    }
                    Item {
                        implicitWidth: 12
                    }
                }
                RowLayout {
                    spacing: 8
                    Label {
                        text: view.texts.language
                        Layout.alignment: Qt.AlignVCenter
                    }
                    VantrelComboBox {
                        objectName: "LanguageBox"
                        model: view.workspace.settings.localeLabels
                        currentIndex: view.workspace.settings.selectedLocaleIndex
                        onActivated: index => view.workspace.settings.selectedLocaleIndex = index
                        Layout.preferredWidth: 200
                        ToolTip.text: view.texts.languageTip
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                    }
                    Item {
                        implicitWidth: 12
                    }
                }
                RowLayout {
                    spacing: 8
                    Label {
                        text: view.texts.batchSize
                        Layout.alignment: Qt.AlignVCenter
                    }
                    NumberBox {
                        objectName: "BatchSizeBox"
                        value: view.workspace.settings.batchSize
                        from: 1
                        to: 1000000
                        stepSize: 1000
                        grouped: true
                        Layout.preferredWidth: 140
                        ToolTip.text: view.texts.batchSizeTip
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        onEdited: next => view.workspace.settings.batchSize = next
                    }
                    Item {
                        implicitWidth: 12
                    }
                }
                VantrelCheckBox {
                    objectName: "FireTriggersBox"
                    text: view.texts.fireTriggers
                    checked: view.workspace.settings.fireTriggers
                    onToggled: view.workspace.settings.fireTriggers = checked
                    height: 32
                    ToolTip.text: view.texts.fireTriggersTip
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                }
            }

            RowLayout {
                spacing: 8
                Button {
                    objectName: "ReadAgainButton"
                    text: view.texts.readAgain
                    leftPadding: 16
                    rightPadding: 16
                    enabled: !view.workspace.status.isBusy && view.workspace.readCommand.canExecute
                    onClicked: view.workspace.readCommand.execute()
                    ToolTip.text: view.texts.readAgainTip
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                }
                Button {
                    objectName: "StopButton"
                    text: view.texts.cancel
                    visible: view.workspace.status.isBusy
                    enabled: view.workspace.stopCommand.canExecute
                    onClicked: view.workspace.stopCommand.execute()
                    ToolTip.text: view.texts.cancelTip
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                }
                Button {
                    objectName: "PreviewButton"
                    text: view.texts.previewRows
                    enabled: view.workspace.previewCommand.canExecute
                    onClicked: view.workspace.previewCommand.execute()
                    ToolTip.text: view.texts.previewRowsTip
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                }
                AccentButton {
                    objectName: "ScrambleButton"
                    text: view.texts.scramble
                    leftPadding: 16
                    rightPadding: 16
                    enabled: view.workspace.scrambleCommand.canExecute
                    onClicked: view.workspace.scrambleCommand.execute()
                    ToolTip.text: view.texts.scrambleTip
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                }
            }

            BusyNote {
                objectName: "BusyNote"
                text: view.workspace.status.progress
                visible: view.workspace.status.isBusy
                width: parent.width
            }
            ErrorLabel {
                objectName: "WorkspaceError"
                text: view.workspace.status.error
                visible: view.workspace.status.hasError
                width: parent.width
            }
            StatusNote {
                objectName: "WorkspaceMessage"
                text: view.workspace.status.message
                wrapMode: Text.Wrap
                width: parent.width
            }
            Label {
                objectName: "SummaryText"
                text: view.workspace.planning.summary
                visible: view.workspace.planning.hasSummary
                wrapMode: Text.Wrap
                width: parent.width
            }
            RowLayout {
                objectName: "SuggestionRow"
                spacing: 10
                visible: view.workspace.planning.hasSuggested
                width: parent.width
                // The line wraps in the room its button leaves it, however
                // narrow the pane (the assistant docked beside it).
                MutedText {
                    objectName: "SuggestedText"
                    text: view.workspace.planning.suggested
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.maximumWidth: 760
                    Layout.alignment: Qt.AlignVCenter
                }
                Button {
                    objectName: "TickSuggestedButton"
                    text: view.workspace.planning.tickSuggestedText
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 3
                    bottomPadding: 3
                    enabled: view.workspace.tickSuggestedCommand.canExecute
                    onClicked: view.workspace.tickSuggestedCommand.execute()
                    Layout.minimumWidth: implicitWidth
                    Layout.alignment: Qt.AlignVCenter
                    ToolTip.text: view.texts.tickSuggestedTip
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                }
                Item {
                    Layout.fillWidth: true
                }
            }
            ScrollView {
                objectName: "ProblemList"
                visible: view.workspace.planning.hasProblems
                contentWidth: availableWidth
                width: parent.width
                height: Math.min(110, problems.implicitHeight)
                ColumnLayout {
                    id: problems
                    width: parent.width
                    spacing: 0
                    Repeater {
                        model: view.workspace.planning.problems
                        delegate: SelectableText {
                            required property string modelData
                            text: modelData
                            color: Theme.errorText
                            Layout.fillWidth: true
                            Layout.topMargin: 1
                            Layout.bottomMargin: 1
                        }
                    }
                }
            }
        }

        // ---- Body: the tables beside the selected table's detail; when
        // the room is narrow (the assistant's dock open beside a small
        // window), the detail goes below the tables instead of off the edge.
        SplitView {
            id: body
            objectName: "WorkspaceBody"
            readonly property bool narrow: width < 720
            // The least height that shows a few tables and columns: under
            // the tables, the detail has room for a few columns or preview
            // rows (the editor scrolls to it in a short window).
            readonly property real minimumHeight: narrow ? 200 + 12 + 360 : 300
            orientation: narrow ? Qt.Vertical : Qt.Horizontal
            anchors.top: strip.bottom
            anchors.topMargin: 12
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            handle: Item {
                implicitWidth: 12
                implicitHeight: 12
                HoverHandler {
                    cursorShape: body.narrow ? Qt.SplitVCursor : Qt.SplitHCursor
                }
            }

            ColumnLayout {
                objectName: "TablesPane"
                SplitView.preferredWidth: 420
                SplitView.minimumWidth: 260
                SplitView.preferredHeight: 200
                SplitView.minimumHeight: 120
                spacing: 0

                RowLayout {
                    spacing: 8
                    Layout.leftMargin: 12
                    Layout.bottomMargin: 6
                    Layout.fillWidth: true
                    VantrelCheckBox {
                        objectName: "AllTickedBox"
                        padding: 0
                        enabled: !view.workspace.status.isBusy
                        checkState: view.workspace.tableList.allTickedState
                        // Mixed: a click ticks every table on show.
                        onClicked: view.workspace.tableList.allTicked = checked
                        Layout.alignment: Qt.AlignVCenter
                        ToolTip.text: view.texts.tickAllTip
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                    }
                    ColumnTitle {
                        text: view.texts.tables
                        Layout.alignment: Qt.AlignVCenter
                    }
                    TextField {
                        objectName: "FilterBox"
                        text: view.workspace.tableList.filter
                        placeholderText: view.texts.filterPlaceholder
                        selectByMouse: true
                        onTextEdited: view.workspace.tableList.filter = text
                        Layout.leftMargin: 8
                        Layout.fillWidth: true
                    }
                }

                ListView {
                    id: tableList
                    objectName: "TableList"
                    model: view.workspace.tableList.shownTables
                    currentIndex: view.workspace.tableList.selectedShownIndex
                    enabled: !view.workspace.status.isScrambling
                    clip: true
                    focus: true
                    activeFocusOnTab: true
                    boundsBehavior: Flickable.StopAtBounds
                    highlightMoveDuration: 0
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    ScrollBar.vertical: ScrollBar {}
                    Keys.onUpPressed: view.workspace.tableList.selectNearby(-1)
                    Keys.onDownPressed: view.workspace.tableList.selectNearby(1)
                    Keys.onSpacePressed: {
                        const row = view.workspace.tableList.selectedTable
                        if (row)
                            row.isChecked = !row.isChecked
                    }

                    delegate: Rectangle {
                        id: tableRow
                        required property var modelData
                        required property int index
                        readonly property bool selected: modelData === view.workspace.tableList.selectedTable
                        objectName: "TableRow_" + modelData.name
                        width: ListView.view.width
                        implicitHeight: tableCells.implicitHeight + 6
                        color: selected ? Theme.accent : rowHover.hovered ? Theme.chrome : "transparent"
                        opacity: enabled ? 1 : 0.6

                        HoverHandler {
                            id: rowHover
                        }
                        TapHandler {
                            onTapped: {
                                view.workspace.tableList.selectedTable = tableRow.modelData
                                tableList.forceActiveFocus()
                            }
                        }
                        RowLayout {
                            id: tableCells
                            x: 8
                            y: 3
                            width: parent.width - 16
                            spacing: 8
                            VantrelCheckBox {
                                objectName: "TickBox"
                                padding: 0
                                checked: tableRow.modelData.isChecked
                                onToggled: tableRow.modelData.isChecked = checked
                                Layout.alignment: Qt.AlignVCenter
                                ToolTip.text: view.texts.tickTableTip
                                ToolTip.visible: hovered
                                ToolTip.delay: 600
                            }
                            CutText {
                                text: tableRow.modelData.name
                                color: tableRow.selected ? Theme.accentText : Theme.text
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignVCenter
                            }
                            Label {
                                text: tableRow.modelData.rowsNowText
                                color: tableRow.selected ? Theme.accentText : Theme.mutedText
                                font.pixelSize: Theme.smallFontSize
                                Layout.alignment: Qt.AlignVCenter
                            }
                            Label {
                                text: tableRow.modelData.changesText
                                visible: tableRow.modelData.isChecked
                                color: tableRow.selected ? Theme.accentText : Theme.mutedText
                                font.pixelSize: Theme.smallFontSize
                                Layout.alignment: Qt.AlignVCenter
                                ToolTip.text: view.texts.changesTip
                                ToolTip.visible: changesHover.hovered
                                ToolTip.delay: 600
                                HoverHandler {
                                    id: changesHover
                                }
                            }
                            Tag {
                                objectName: "TableTag"
                                text: tableRow.modelData.tagText
                                visible: tableRow.modelData.hasTag
                                kind: tableRow.modelData.isLeftOut ? "failed" : tableRow.modelData.isAmber ? "differs" : ""
                                ToolTip.text: tableRow.modelData.tagTip
                                ToolTip.visible: tagHover.hovered
                                ToolTip.delay: 300
                                HoverHandler {
                                    id: tagHover
                                }
                            }
                        }
                    }
                }
            }

            TableDetail {
                objectName: "Detail"
                viewModel: view.workspace
                SplitView.fillWidth: true
                SplitView.fillHeight: true
                SplitView.minimumWidth: 300
                SplitView.minimumHeight: 200
            }
        }
    }
    }
    }
}
