import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel.Desktop

// A dialog: fixed width (dialogWidth), height fitted to its content, not
// resizable. Its children are stacked top to bottom inside a margin of 20.
// Its size limits are the size its content asks for (WindowFit), so a window
// manager gives it that size also when the content grows or shrinks while it
// is open. A dialog never grows past heightLimit (when set) nor past the
// screen: its content then scrolls.
VantrelWindow {
    id: window

    property int dialogWidth: 480
    property int heightLimit: 0
    property int contentSpacing: 10
    // Where the user types first: it takes the keys once the dialog is
    // active, and shows that it has them (a focus frame, as after Tab).
    property Item initialFocus: null
    property bool initialFocusGiven: false
    default property alias content: body.data
    // The height the content asks for, and the height the dialog takes.
    readonly property int contentHeight: Math.ceil(body.implicitHeight) + 40
    readonly property int fittedHeight: Math.min(contentHeight, heightLimit > 0 ? heightLimit : contentHeight,
                                                 Screen.desktopAvailableHeight > 200
                                                     ? Screen.desktopAvailableHeight - 48 : contentHeight)

    flags: Qt.Dialog

    // Unless a control has taken the keys already (the user was quicker).
    onActiveChanged: {
        if (!active || initialFocusGiven || !initialFocus)
            return
        initialFocusGiven = true
        if (!activeFocusItem || activeFocusItem === contentItem || activeFocusItem === initialFocus)
            initialFocus.forceActiveFocus(Qt.TabFocusReason)
    }

    WindowFit {
        objectName: "WindowFit"
        window: window
        width: window.dialogWidth
        height: window.fittedHeight
    }

    Flickable {
        id: scroller
        objectName: "DialogScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: window.contentHeight
        // Scrolls only when the content is taller than the dialog may be.
        interactive: contentHeight > height + 0.5
        clip: interactive
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        ScrollBar.vertical: ScrollBar {
            policy: scroller.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: body
            x: 20
            y: 20
            width: window.dialogWidth - 40
            spacing: window.contentSpacing
        }
    }
}
