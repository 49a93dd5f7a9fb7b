import QtQuick
import QtTest

// A test case for views driven as a user drives them. A user clicks only
// what the window has painted, and the window paints only what it has laid
// out; a test can get in between (a message that has just come in still
// overlaps its neighbours until the layouts have run, and a click there
// lands on the wrong item), so a click waits for the layouts.
TestCase {
    // Clicks the middle of `item` once its window has laid everything out.
    function click(item, button, modifiers) {
        tryVerify(() => laidOut(item), 5000, "The window of " + item + " has not laid it out")
        mouseClick(item, undefined, undefined, button, modifiers)
    }

    // `item` shows, and nothing in its window (popups, menu bar and footer
    // included) waits to be laid out.
    function laidOut(item) {
        if (!item || !item.visible)
            return false
        let top = item
        while (top.parent)
            top = top.parent
        return !layoutPending(top)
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
