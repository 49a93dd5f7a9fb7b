import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop
import Vantrel.Veilwork

// Picking the database a saved scramble works on: Azure SQL or a SQL Server
// by name, the sign-in, the list of databases, and the test before use.
// Enter in a box of the server's part lists the databases; Enter in the
// database's name or the list uses the database; Escape cancels.
DialogWindow {
    id: window
    objectName: "PickDatabaseWindow"

    required property DialogSession dialog
    required property PickDatabaseViewModel viewModel
    readonly property var texts: viewModel.texts

    title: viewModel.title
    dialogWidth: 640
    heightLimit: 780
    contentSpacing: 10

    initialFocus: viewModel.isAzure ? azureChoice : serverBox

    Heading {
        objectName: "TitleText"
        text: window.viewModel.title
        Layout.fillWidth: true
    }

    RowLayout {
        spacing: 16
        ButtonGroup { id: sourceGroup }
        RadioChoice {
            id: azureChoice
            objectName: "AzureChoice"
            text: window.texts.azure
            ButtonGroup.group: sourceGroup
            checked: window.viewModel.isAzure
            onToggled: if (checked) window.viewModel.isAzure = true
        }
        RadioChoice {
            objectName: "ServerChoice"
            text: window.texts.serverByName
            ButtonGroup.group: sourceGroup
            checked: !window.viewModel.isAzure
            onToggled: if (checked) window.viewModel.isAzure = false
        }
    }

    MutedText {
        objectName: "AzureNote"
        visible: window.viewModel.isAzure
        text: window.texts.azureNote
        font.pixelSize: Theme.smallFontSize
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    ColumnLayout {
        objectName: "ServerPart"
        visible: !window.viewModel.isAzure
        spacing: 8
        Layout.fillWidth: true

        TextField {
            id: serverBox
            objectName: "ServerBox"
            text: window.viewModel.serverName
            placeholderText: window.texts.serverPlaceholder
            onTextEdited: window.viewModel.serverName = text
            onAccepted: window.viewModel.listCommand.execute()
            selectByMouse: true
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 16
            ButtonGroup { id: signInGroup }
            RadioChoice {
                objectName: "WindowsChoice"
                text: window.texts.windowsAccount
                ButtonGroup.group: signInGroup
                checked: window.viewModel.useWindows
                onToggled: window.viewModel.useWindows = checked
            }
            RadioChoice {
                objectName: "EntraChoice"
                text: window.texts.entraAccount
                ButtonGroup.group: signInGroup
                checked: window.viewModel.useEntra
                onToggled: window.viewModel.useEntra = checked
            }
            RadioChoice {
                objectName: "SqlLoginChoice"
                text: window.texts.sqlLogin
                ButtonGroup.group: signInGroup
                checked: window.viewModel.useSqlLogin
                onToggled: window.viewModel.useSqlLogin = checked
            }
        }
        GridLayout {
            objectName: "LoginPart"
            visible: window.viewModel.useSqlLogin
            columns: 2
            columnSpacing: 8
            Layout.fillWidth: true
            TextField {
                objectName: "LoginBox"
                text: window.viewModel.userName
                placeholderText: window.texts.loginPlaceholder
                onTextEdited: window.viewModel.userName = text
                onAccepted: window.viewModel.listCommand.execute()
                selectByMouse: true
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
            PasswordField {
                objectName: "PasswordBox"
                text: window.viewModel.password
                placeholderText: window.texts.passwordPlaceholder
                showText: window.texts.showPassword
                hideText: window.texts.hidePassword
                onTextEdited: window.viewModel.password = text
                onAccepted: window.viewModel.listCommand.execute()
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
        }
        VantrelCheckBox {
            objectName: "RememberBox"
            visible: window.viewModel.useSqlLogin
            text: window.texts.rememberPassword
            checked: window.viewModel.rememberPassword
            onToggled: window.viewModel.rememberPassword = checked
            padding: 0
        }
        VantrelCheckBox {
            objectName: "TrustBox"
            text: window.texts.trustCertificate
            checked: window.viewModel.trustServerCertificate
            onToggled: window.viewModel.trustServerCertificate = checked
            padding: 0
        }
        MutedText {
            objectName: "SignInNote"
            text: window.texts.signInNote
            font.pixelSize: Theme.smallFontSize
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        Layout.bottomMargin: 2
        Button {
            objectName: "ListButton"
            text: window.texts.listDatabases
            enabled: window.viewModel.listCommand.canExecute
            onClicked: window.viewModel.listCommand.execute()
        }
        BusyNote {
            objectName: "BusyNote"
            visible: window.viewModel.isBusy
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: implicitWidth
        }
        MutedText {
            objectName: "StatusText"
            text: window.viewModel.status
            visible: text.length > 0
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }
        Item {
            visible: window.viewModel.status.length === 0
            Layout.fillWidth: true
        }
    }

    ListView {
        id: list
        objectName: "DatabaseList"
        visible: count > 0
        clip: true
        activeFocusOnTab: true
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        model: window.viewModel.choices
        implicitHeight: Math.min(400, contentHeight)
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        ScrollBar.vertical: ScrollBar { }

        Keys.onUpPressed: window.viewModel.selectedIndex = Math.max(0, window.viewModel.selectedIndex - 1)
        Keys.onDownPressed: window.viewModel.selectedIndex = Math.min(list.count - 1, window.viewModel.selectedIndex + 1)
        Keys.onReturnPressed: window.viewModel.pickCommand.execute()
        Keys.onEnterPressed: window.viewModel.pickCommand.execute()

        Connections {
            target: window.viewModel
            function onSelectedIndexChanged() {
                if (window.viewModel.selectedIndex >= 0)
                    list.positionViewAtIndex(window.viewModel.selectedIndex, ListView.Contain)
            }
        }

        delegate: ItemDelegate {
            id: row
            required property int index
            required property string label
            required property string detail
            readonly property bool isSelected: index === window.viewModel.selectedIndex

            objectName: "DatabaseRow"
            width: ListView.view.width
            topPadding: 3
            bottomPadding: 3
            leftPadding: 8
            rightPadding: 8
            focusPolicy: Qt.NoFocus
            background: Rectangle {
                radius: 3
                color: row.isSelected ? (list.activeFocus ? Theme.accent : Theme.line)
                     : row.hovered ? Theme.chrome : Theme.transparentWhite
            }
            contentItem: ColumnLayout {
                spacing: 1
                Label {
                    text: row.label
                    font.weight: Font.DemiBold
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    color: row.isSelected && list.activeFocus ? Theme.accentText : Theme.text
                    Layout.fillWidth: true
                }
                Label {
                    text: row.detail
                    font.pixelSize: Theme.smallFontSize
                    wrapMode: Text.Wrap
                    color: row.isSelected && list.activeFocus ? Theme.accentText : Theme.mutedText
                    Layout.fillWidth: true
                }
            }
            onClicked: {
                window.viewModel.selectedIndex = index
                list.forceActiveFocus()
            }
            onDoubleClicked: window.viewModel.pickCommand.execute()
        }
    }

    TextField {
        objectName: "DatabaseBox"
        visible: !window.viewModel.isAzure
        text: window.viewModel.databaseName
        placeholderText: window.texts.databasePlaceholder
        onTextEdited: window.viewModel.databaseName = text
        onAccepted: window.viewModel.pickCommand.execute()
        selectByMouse: true
        Layout.fillWidth: true
        Layout.topMargin: 2
    }

    ErrorLabel {
        objectName: "ErrorText"
        text: window.viewModel.error
        visible: text.length > 0
        Layout.fillWidth: true
    }

    RowLayout {
        spacing: 10
        Layout.alignment: Qt.AlignRight
        AccentButton {
            objectName: "UseButton"
            text: window.texts.useDatabase
            enabled: !window.viewModel.isBusy
            leftPadding: 16
            rightPadding: 16
            topPadding: 5
            bottomPadding: 5
            onClicked: window.viewModel.pickCommand.execute()
        }
        Button {
            objectName: "CancelButton"
            text: window.texts.cancel
            leftPadding: 16
            rightPadding: 16
            topPadding: 5
            bottomPadding: 5
            onClicked: window.dialog.close()
        }
    }
}
