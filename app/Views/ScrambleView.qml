import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop
import Vantrel.Veilwork

// The workspace of the selected saved scramble: its database and server.
// (The workspace's tables, columns and preview come with its own view.)
Item {
    id: view
    objectName: "ScrambleView"

    required property ScrambleViewModel viewModel

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 4
        Heading {
            objectName: "TitleText"
            text: view.viewModel.title
            Layout.fillWidth: true
        }
        MutedText {
            objectName: "DetailText"
            text: view.viewModel.detail
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }
}
