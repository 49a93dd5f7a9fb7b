import QtQuick
import QtQuick.Controls
import QtTest
import Vantrel.Desktop
import VantrelTest
import "../../support/qml"

Item {
    id: root
    width: 400
    height: 300

    AccountMenu {
        id: menu
        x: 300
        y: 10
        viewModel: Probe.account()
    }

    SignalSpy {
        id: settingsClicks
        target: menu
        signalName: "settingsClick"
    }

    ViewTestCase {
        name: "AccountMenu"
        when: windowShown

        function test_signedOutTheMenuOffersSignInAndSettings() {
            compare(menu.Accessible.name, "Account")
            verify(!menu.highlighted)
            click(menu)
            const popup = findChild(menu, "AccountMenuPopup")
            tryVerify(() => popup.opened)
            verify(findChild(popup.contentItem, "SignInItem").visible)
            verify(findChild(popup.contentItem, "SettingsItem").visible)
            verify(!findChild(popup.contentItem, "AccountLine").visible)
            verify(!findChild(popup.contentItem, "SignOutItem").visible)
            verify(!findChild(popup.contentItem, "CancelSignInItem").visible)
            compare(findChild(popup.contentItem, "SignInItem").text, "Sign in")
            findChild(popup.contentItem, "SettingsItem").triggered()
            compare(settingsClicks.count, 1)
            popup.close()
        }
    }
}
