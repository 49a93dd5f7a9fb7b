import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop
import Vantrel.Desktop.Assistant
import Vantrel.Veilwork

// The application's window: the menus and the account at the top, the list
// of saved scrambles on the left, the open workspace on the right, the
// assistant's dock at the right edge and the status bar at the bottom.
VantrelWindow {
    id: window
    objectName: "MainWindow"

    required property MainViewModel viewModel
    // The window's own actions (settings, about, exit, the closing guard).
    required property MainWindowCode code
    readonly property var texts: viewModel.texts

    title: texts.title
    width: 1280
    height: 800
    minimumWidth: 1040
    minimumHeight: 480

    onClosing: close => close.accepted = window.code.allowClose()

    // The header band: the menu bar, the account's error line and the
    // account menu. Its "menus" are the menu bar's, so that the key
    // gestures written on them work as shortcuts of the window.
    menuBar: HeaderBar {
        objectName: "Header"
        property alias menus: nativeMenu.menus
        leftPadding: 0
        topPadding: 0
        bottomPadding: 1

        RowLayout {
            anchors.fill: parent
            spacing: 12

            WindowMenuBar {
                id: nativeMenu
                objectName: "MenuBar"
                Layout.alignment: Qt.AlignVCenter

                VantrelMenu {
                    objectName: "FileMenu"
                    title: window.texts.fileMenu
                    GestureMenuItem {
                        objectName: "NewScrambleItem"
                        text: window.texts.newScramble
                        gesture: "Ctrl+N"
                        command: window.viewModel.newScrambleCommand
                        enabled: command.canExecute
                    }
                    GestureMenuItem {
                        objectName: "OpenProjectItem"
                        text: window.texts.openProject
                        gesture: "Ctrl+O"
                        command: window.viewModel.openProjectCommand
                        enabled: command.canExecute
                    }
                    GestureMenuItem {
                        objectName: "SaveProjectItem"
                        text: window.texts.saveProject
                        gesture: "Ctrl+Shift+S"
                        command: window.viewModel.saveProjectCommand
                        enabled: command.canExecute
                    }
                    MenuSeparator { }
                    GestureMenuItem {
                        objectName: "SettingsItem"
                        text: window.texts.settings
                        command: window.code.settingsCommand
                    }
                    MenuSeparator { }
                    GestureMenuItem {
                        objectName: "ExitItem"
                        text: window.texts.exit
                        command: window.code.exitCommand
                    }
                }
                VantrelMenu {
                    objectName: "ScrambleMenu"
                    title: window.texts.scrambleMenu
                    GestureMenuItem {
                        objectName: "ReadAgainItem"
                        text: window.texts.readAgain
                        gesture: "F5"
                        command: window.viewModel.refreshCurrentCommand
                        enabled: command.canExecute
                    }
                    GestureMenuItem {
                        objectName: "PreviewItem"
                        text: window.texts.previewRows
                        gesture: "Ctrl+P"
                        command: window.viewModel.previewCommand
                        enabled: command.canExecute
                    }
                    MenuSeparator { }
                    GestureMenuItem {
                        objectName: "ScrambleItem"
                        text: window.texts.scramble
                        command: window.viewModel.scrambleCommand
                        enabled: command.canExecute
                    }
                    MenuSeparator { }
                    GestureMenuItem {
                        objectName: "ChangeDatabaseItem"
                        text: window.texts.changeDatabase
                        gesture: "Ctrl+E"
                        command: window.viewModel.changeDatabaseCommand
                        enabled: command.canExecute
                    }
                    GestureMenuItem {
                        objectName: "ForgetPasswordItem"
                        text: window.texts.forgetPassword
                        command: window.viewModel.forgetPasswordCommand
                        enabled: command.canExecute
                    }
                    GestureMenuItem {
                        objectName: "RemoveItem"
                        text: window.texts.remove
                        command: window.viewModel.removeCommand
                        enabled: command.canExecute
                    }
                }
                VantrelMenu {
                    objectName: "ViewMenu"
                    title: window.texts.viewMenu
                    GestureMenuItem {
                        objectName: "AssistantItem"
                        text: window.texts.assistant
                        gesture: "Ctrl+Shift+A"
                        command: window.viewModel.toggleAssistantCommand
                    }
                }
                VantrelMenu {
                    objectName: "HelpMenu"
                    title: window.texts.helpMenu
                    GestureMenuItem {
                        objectName: "AboutItem"
                        text: window.texts.about
                        command: window.code.aboutCommand
                    }
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ErrorLabel {
                    objectName: "AccountError"
                    anchors.fill: parent
                    text: window.viewModel.account.error
                    visible: text.length > 0
                    wrapMode: Text.NoWrap
                    elide: Text.ElideLeft
                    horizontalAlignment: Text.AlignRight
                    verticalAlignment: Text.AlignVCenter
                }
            }
            AccountMenu {
                objectName: "AccountMenu"
                viewModel: window.viewModel.account
                Layout.alignment: Qt.AlignVCenter
                Layout.topMargin: 4
                Layout.bottomMargin: 4
                onSettingsClick: window.code.settingsCommand.execute()
            }
        }
    }

    footer: StatusBar {
        objectName: "StatusBar"
        tools: StatusBarButton {
            objectName: "AssistantToggle"
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            checkable: true
            checked: window.viewModel.showAssistant
            onToggled: window.viewModel.showAssistant = checked
            Accessible.name: window.texts.assistant
            ToolTip.text: window.texts.assistantToolTip
            ToolTip.visible: hovered
            ToolTip.delay: 500
            contentItem: Item {
                implicitWidth: 16
                implicitHeight: 16
                PathIcon {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    icon: "IconAssistant"
                    color: Theme.text
                }
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // The list of saved scrambles.
        Item {
            objectName: "ListArea"
            // 300 wide; down to 240 (as the dock) when the workspace needs the room.
            Layout.preferredWidth: 300
            Layout.minimumWidth: 240
            Layout.maximumWidth: 300
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 12
                spacing: 0

                RowLayout {
                    objectName: "ListHeader"
                    visible: !window.viewModel.isEmpty
                    Layout.fillWidth: true
                    Layout.leftMargin: 4
                    Layout.bottomMargin: 6
                    ColumnTitle {
                        text: window.texts.scramblesHeading
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                    }
                    Button {
                        objectName: "AddButton"
                        text: window.texts.add
                        font.pixelSize: 16
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 0
                        bottomPadding: 0
                        implicitWidth: implicitContentWidth + leftPadding + rightPadding
                        implicitHeight: implicitContentHeight + 4
                        enabled: window.viewModel.newScrambleCommand.canExecute
                        onClicked: window.viewModel.newScrambleCommand.execute()
                        ToolTip.text: window.texts.addToolTip
                        ToolTip.visible: hovered
                        ToolTip.delay: 500
                    }
                }
                ErrorLabel {
                    objectName: "ErrorText"
                    text: window.viewModel.error
                    visible: text.length > 0
                    Layout.fillWidth: true
                    Layout.bottomMargin: 8
                }
                StatusNote {
                    objectName: "MessageNote"
                    text: window.viewModel.message
                    color: Theme.mutedText
                    font.pixelSize: Theme.smallFontSize
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    ColumnLayout {
                        objectName: "EmptyState"
                        visible: window.viewModel.isEmpty
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        anchors.topMargin: 12
                        spacing: 12
                        MutedText {
                            text: window.texts.emptyText
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                            Layout.fillWidth: true
                        }
                        AccentButton {
                            objectName: "EmptyNewButton"
                            text: window.texts.newScramble
                            leftPadding: 16
                            rightPadding: 16
                            topPadding: 6
                            bottomPadding: 6
                            enabled: window.viewModel.newScrambleCommand.canExecute
                            onClicked: window.viewModel.newScrambleCommand.execute()
                            Layout.alignment: Qt.AlignHCenter
                        }
                    }

                    ListView {
                        id: list
                        objectName: "ScrambleList"
                        anchors.fill: parent
                        visible: !window.viewModel.isEmpty
                        enabled: !window.viewModel.isScrambling
                        clip: true
                        focus: true
                        activeFocusOnTab: true
                        keyNavigationEnabled: false
                        boundsBehavior: Flickable.StopAtBounds
                        model: window.viewModel.scrambles
                        ScrollBar.vertical: ScrollBar { }

                        Keys.onUpPressed: window.viewModel.selectedIndex = Math.max(0, window.viewModel.selectedIndex - 1)
                        Keys.onDownPressed: window.viewModel.selectedIndex = Math.min(list.count - 1, window.viewModel.selectedIndex + 1)
                        Keys.onDeletePressed: window.viewModel.removeCommand.execute()
                        Keys.onMenuPressed: contextMenu.popup(list, 8, 8)

                        Connections {
                            target: window.viewModel
                            function onSelectedChanged() {
                                if (window.viewModel.selectedIndex >= 0)
                                    list.positionViewAtIndex(window.viewModel.selectedIndex, ListView.Contain)
                            }
                        }

                        delegate: ItemDelegate {
                            id: row
                            required property string name
                            required property string description
                            required property var modelData
                            readonly property bool isSelected: modelData === window.viewModel.selected

                            objectName: "ScrambleRow"
                            width: ListView.view.width
                            topPadding: 4
                            bottomPadding: 4
                            leftPadding: 8
                            rightPadding: 8
                            highlighted: isSelected
                            focusPolicy: Qt.NoFocus
                            background: Rectangle {
                                radius: 3
                                color: row.isSelected ? (list.activeFocus ? Theme.accent : Theme.line)
                                     : row.hovered ? Theme.chrome : Theme.transparentWhite
                            }
                            contentItem: ColumnLayout {
                                spacing: 2
                                CutText {
                                    text: row.name
                                    font.weight: Font.DemiBold
                                    color: row.isSelected && list.activeFocus ? Theme.accentText : Theme.text
                                    Layout.fillWidth: true
                                }
                                CutText {
                                    text: row.description
                                    font.pixelSize: Theme.smallFontSize
                                    color: row.isSelected && list.activeFocus ? Theme.accentText : Theme.mutedText
                                    Layout.fillWidth: true
                                }
                            }
                            onClicked: {
                                window.viewModel.selected = modelData
                                list.forceActiveFocus()
                            }
                            onDoubleClicked: window.viewModel.changeDatabaseCommand.execute()
                            TapHandler {
                                acceptedButtons: Qt.RightButton
                                onTapped: (point) => {
                                    window.viewModel.selected = row.modelData
                                    list.forceActiveFocus()
                                    contextMenu.popup(row, point.position.x, point.position.y)
                                }
                            }
                        }

                        VantrelMenu {
                            id: contextMenu
                            objectName: "ListMenu"
                            GestureMenuItem {
                                objectName: "MenuChangeDatabase"
                                text: window.texts.changeDatabase
                                gesture: "Ctrl+E"
                                command: window.viewModel.changeDatabaseCommand
                                enabled: command.canExecute
                            }
                            GestureMenuItem {
                                objectName: "MenuForgetPassword"
                                text: window.texts.forgetPassword
                                command: window.viewModel.forgetPasswordCommand
                                enabled: command.canExecute
                            }
                            GestureMenuItem {
                                objectName: "MenuSaveProject"
                                text: window.texts.saveProject
                                command: window.viewModel.saveProjectCommand
                                enabled: command.canExecute
                            }
                            MenuSeparator { }
                            GestureMenuItem {
                                objectName: "MenuRemove"
                                text: window.texts.remove
                                gesture: "Delete"
                                command: window.viewModel.removeCommand
                                enabled: command.canExecute
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: Theme.line
        }

        // The open workspace.
        Item {
            objectName: "WorkspaceArea"
            // Room for the workspace's settings, buttons and column rows
            // beside the assistant's dock in the smallest window: the list
            // and the dock give way first.
            Layout.minimumWidth: 440
            Layout.preferredWidth: 440
            Layout.fillWidth: true
            Layout.fillHeight: true

            MutedText {
                objectName: "PickText"
                anchors.centerIn: parent
                visible: window.viewModel.current === null
                text: window.texts.pickText
            }
            Loader {
                id: workspace
                objectName: "Workspace"
                anchors.fill: parent
                anchors.margins: 12
                function show() {
                    if (window.viewModel.current)
                        workspace.setSource("WorkspaceView.qml", { "viewModel": window.viewModel.current })
                    else
                        workspace.source = ""
                }
                Component.onCompleted: show()
                Connections {
                    target: window.viewModel
                    function onCurrentChanged() { workspace.show() }
                }
            }
        }

        // The assistant's dock: shown while asked for; its handle sets its
        // width, and its panel can pop out into a window of its own.
        AssistantDock {
            id: assistantDock
            visible: window.viewModel.showAssistant
            assistant: window.viewModel.assistant
            // The layout sets the dock's width: it asks for the dock's own.
            Layout.preferredWidth: dockViewModel.isPoppedOut ? 0 : dockViewModel.width
            Layout.maximumWidth: Layout.preferredWidth
            // It gives way down to the least width its handle allows.
            Layout.minimumWidth: Math.min(Layout.preferredWidth, 300)
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }
}
