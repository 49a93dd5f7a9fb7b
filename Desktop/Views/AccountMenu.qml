import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop

// The account button and its drop-down: who is signed in, sign in or out,
// and the settings.
Button {
    id: button
    objectName: "AccountButton"

    required property AccountViewModel viewModel
    // The user picked "Settings...".
    signal settingsClick()

    implicitWidth: 34
    implicitHeight: 34
    padding: 0
    highlighted: viewModel.isSignedIn
    hoverEnabled: true
    Accessible.name: viewModel.texts.account
    ToolTip.text: viewModel.accountText
    ToolTip.visible: hovered && !menu.visible
    ToolTip.delay: 500

    background: Rectangle {
        radius: 17
        color: button.highlighted ? Theme.accent : (button.hovered ? Theme.chrome : Theme.button)
        border.color: button.highlighted ? Theme.accent : Theme.line
        border.width: 1
    }
    contentItem: Item {
        PathIcon {
            anchors.centerIn: parent
            width: 16
            height: 16
            icon: "IconAccount"
            color: button.highlighted ? Theme.accentText : Theme.text
        }
    }

    onClicked: menu.visible ? menu.close() : menu.open()

    Menu {
        id: menu
        objectName: "AccountMenuPopup"
        x: button.width - width
        y: button.height + 2
        width: Math.max(200, accountLine.implicitWidth)

        VantrelMenuItem {
            id: accountLine
            objectName: "AccountLine"
            enabled: false
            visible: button.viewModel.isSignedIn
            height: visible ? implicitHeight : 0
            contentItem: ColumnLayout {
                spacing: 2
                Label {
                    text: button.viewModel.accountText
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Label {
                    text: button.viewModel.tenantText
                    visible: button.viewModel.hasTenantText
                    font.pixelSize: Theme.smallFontSize
                    color: Theme.mutedText
                }
            }
        }
        // An item hidden in the present state is disabled too: the menu's
        // Up and Down keys pass over disabled items only (Qt 6.4).
        MenuSeparator {
            objectName: "AccountSeparator"
            visible: button.viewModel.isSignedIn
            height: visible ? implicitHeight : 0
        }
        VantrelMenuItem {
            objectName: "SignInItem"
            text: button.viewModel.texts.signIn
            visible: !button.viewModel.isSignedIn
            height: visible ? implicitHeight : 0
            enabled: !button.viewModel.isSignedIn && button.viewModel.signInCommand.canExecute
            onTriggered: button.viewModel.signInCommand.execute()
        }
        VantrelMenuItem {
            objectName: "CancelSignInItem"
            text: button.viewModel.texts.cancelSignIn
            visible: button.viewModel.isBusy
            height: visible ? implicitHeight : 0
            enabled: button.viewModel.isBusy && button.viewModel.signInCancelCommand.canExecute
            onTriggered: button.viewModel.signInCancelCommand.execute()
        }
        VantrelMenuItem {
            objectName: "SettingsItem"
            text: button.viewModel.texts.settings
            onTriggered: button.settingsClick()
        }
        VantrelMenuItem {
            objectName: "SignOutItem"
            text: button.viewModel.texts.signOut
            visible: button.viewModel.isSignedIn
            height: visible ? implicitHeight : 0
            enabled: button.viewModel.isSignedIn && button.viewModel.signOutCommand.canExecute
            onTriggered: button.viewModel.signOutCommand.execute()
        }
    }
}
