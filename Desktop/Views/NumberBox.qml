import QtQuick
import QtQuick.Controls
import Vantrel.Desktop

// A box for a whole number with a spinner. It shows the value it is given as
// it is, inside its range or not, and writes nothing back for showing it:
// only what the user types (when the box loses focus or on Enter) or steps
// (the arrows, or Up and Down) is handed on, through `edited`, kept within
// from..to.
TextField {
    id: box

    property var value: null
    property real from: 0
    property real to: 2147483647
    property real stepSize: 1
    property bool grouped: false
    signal edited(var value)

    // What the box shows for `value`.
    function shown() {
        return NumberText.format(box.value, box.grouped)
    }
    // Hands `next` on when it differs, then shows the value again.
    function commit(next) {
        if (next !== undefined && !NumberText.same(next, box.value))
            box.edited(next)
        box.text = Qt.binding(shown)
    }
    function stepBy(direction) {
        const typed = box.text === shown() ? box.value : NumberText.parse(box.text, box.from, box.to)
        commit(NumberText.step(typed === undefined ? box.value : typed, direction, box.stepSize, box.from, box.to))
    }

    text: shown()
    rightPadding: spinner.width + 8
    selectByMouse: true
    inputMethodHints: Qt.ImhFormattedNumbersOnly
    // A box left as it showed writes nothing, even a value out of its range.
    onEditingFinished: commit(box.text === shown() ? undefined : NumberText.parse(box.text, box.from, box.to))
    Keys.onUpPressed: stepBy(1)
    Keys.onDownPressed: stepBy(-1)

    Column {
        id: spinner
        anchors.right: parent.right
        anchors.rightMargin: 2
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
        width: 18

        Repeater {
            model: [1, -1]
            delegate: AbstractButton {
                id: arrow
                required property int modelData
                objectName: modelData > 0 ? "StepUp" : "StepDown"
                width: spinner.width
                height: Math.floor((box.height - 6) / 2)
                enabled: box.enabled
                focusPolicy: Qt.NoFocus
                autoRepeat: true
                onClicked: box.stepBy(arrow.modelData)
                contentItem: Canvas {
                    id: triangle
                    property color fill: arrow.enabled ? (arrow.hovered ? Theme.text : Theme.mutedText) : Theme.mid
                    onFillChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        ctx.fillStyle = fill
                        const w = 8, h = 4
                        const x = (width - w) / 2, y = (height - h) / 2
                        ctx.beginPath()
                        if (arrow.modelData > 0) {
                            ctx.moveTo(x, y + h); ctx.lineTo(x + w, y + h); ctx.lineTo(x + w / 2, y)
                        } else {
                            ctx.moveTo(x, y); ctx.lineTo(x + w, y); ctx.lineTo(x + w / 2, y + h)
                        }
                        ctx.closePath()
                        ctx.fill()
                    }
                }
                background: Rectangle {
                    radius: 2
                    color: arrow.down ? Theme.chrome : "transparent"
                }
            }
        }
    }
}
