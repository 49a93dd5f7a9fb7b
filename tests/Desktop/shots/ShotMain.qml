import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop

// A stand-in main window that shows the shared components together, for
// looking at them in both themes.
VantrelWindow {
    id: window
    required property AccountViewModel account
    property alias menu: accountMenu

    title: "Vantrel SQL Veilwork"
    width: 820
    height: 520

    header: HeaderBar {
        RowLayout {
            anchors.fill: parent
            spacing: 8
            Heading {
                text: "Vantrel SQL Veilwork"
                Layout.leftMargin: 8
                Layout.fillWidth: true
            }
            IconButton {
                iconKey: "IconSettings"
            }
            AccountMenu {
                id: accountMenu
                viewModel: window.account
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Card {
            Layout.fillWidth: true
            ColumnLayout {
                anchors.fill: parent
                spacing: 6
                RowLayout {
                    Heading { text: "Sales on sql-test-01" }
                    Tag { text: "test copy" }
                    Tag { kind: "source"; text: "source" }
                }
                MutedText { text: "42 tables, 9 suggested as personal. Last scrambled yesterday." }
                ErrorLabel { text: "Table dbo.Payroll has no primary key and is skipped."; Layout.fillWidth: true }
            }
        }

        RowLayout {
            spacing: 0
            ColumnTitle { text: "TABLE"; Layout.preferredWidth: 260; Layout.leftMargin: 12 }
            ColumnTitle { text: "RULE"; Layout.fillWidth: true }
        }
        Repeater {
            model: [["dbo.Customer", "Fake: person name", ""], ["dbo.Orders", "Keep", ""],
                    ["dbo.Invoice", "Mask", "differs"], ["dbo.Audit", "Null", "failed"]]
            RowFrame {
                Layout.fillWidth: true
                RowLayout {
                    anchors.fill: parent
                    ValueText { text: modelData[0]; Layout.preferredWidth: 248 }
                    Label { text: modelData[1]; Layout.fillWidth: true }
                    Tag { visible: modelData[2] !== ""; kind: modelData[2]; text: modelData[2] }
                }
            }
        }
        Item { Layout.fillHeight: true }
        BusyNote { text: "Reading the schema..."; Layout.fillWidth: true }
        StatusNote { text: "Read 42 tables in 1.2 s." }
    }

    footer: StatusBar {
        tools: StatusBarButton {
            text: "Assistant"
            checkable: true
        }
    }
}
