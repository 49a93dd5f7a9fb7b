import QtQuick
import QtTest

// A test case for views driven as a user drives them. A user clicks only
// what the window has painted, and the window paints only what it has laid
// out; a test can get in before the window has laid out what changed (a
// message that has just come in still overlaps its neighbours until the
// layouts have run), so a click waits for that.
TestCase {
    // Clicks the middle of `item` once the window has laid it out and
    // nothing lies over its middle.
    function click(item, button, modifiers) {
        tryVerify(() => clickable(item), 5000, "Nothing to click, or something lies over the middle of " + item)
        mouseClick(item, undefined, undefined, button, modifiers)
    }

    // The window has nothing left to lay out, and `item` (or a part of it)
    // is the topmost item at its middle.
    function clickable(item) {
        if (!item || !item.visible || !item.Window.window)
            return false
        const root = item.Window.window.contentItem.parent  // holds the popups' overlay too
        if (layoutPending(root))
            return false
        const middle = item.mapToItem(root, item.width / 2, item.height / 2)
        let at = root
        for (;;) {
            const inAt = at.mapFromItem(root, middle.x, middle.y)
            const child = at.childAt(inAt.x, inAt.y)
            if (!child)
                break
            at = child
        }
        for (let i = at; i; i = i.parent) {
            if (i === item)
                return true
        }
        return false
    }

    function layoutPending(item) {
        if (isPolishScheduled(item))
            return true
        const children = item.children
        for (let i = 0; i < children.length; ++i) {
            if (children[i].visible && layoutPending(children[i]))
                return true
        }
        return false
    }
}
