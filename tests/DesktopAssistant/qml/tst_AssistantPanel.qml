import QtQuick
import QtQuick.Controls
import QtTest
import Vantrel.Desktop
import Vantrel.Desktop.Assistant
import VantrelTest
import "../../support/qml"

// The panel as a user drives it: the set-up card, the keys of the question
// box, the approval card, Stop, the model's text shown as text, code
// blocks that copy, and the newest message in view.
Item {
    id: root
    width: 400
    height: 300

    Component {
        id: panelWindow
        VantrelWindow {
            property alias panel: panel
            property AssistantViewModel given: null
            width: 520
            height: 600
            visible: true
            AssistantPanel {
                id: panel
                anchors.fill: parent
                viewModel: given
            }
        }
    }

    ViewTestCase {
        name: "AssistantPanel"
        when: windowShown

        property var window: null
        property var vm: null

        // A panel given a fresh conversation once it shows, or (`atCreation`)
        // as it is made; the conversation copies into Probe.copied() unless
        // `copies` is false.
        function open(setUp, copies, atCreation) {
            vm = Probe.assistant(setUp, copies !== false)
            window = createTemporaryObject(panelWindow, root, atCreation ? { given: vm } : {})
            if (!atCreation)
                window.panel.viewModel = vm
            tryVerify(() => window.visible && window.active)
            return window
        }

        function part(name) {
            const found = findChild(window.contentItem, name)
            verify(found, name)
            return found
        }

        function question() {
            return part("Question")
        }

        // Keys go to the active window only: the window of an earlier test
        // going away may have taken the activation.
        function activate() {
            if (!window.active)
                window.requestActivate()
            tryVerify(() => window.active)
        }

        function type(text) {
            activate()
            const box = question()
            box.forceActiveFocus()
            tryVerify(() => box.activeFocus)
            Probe.keyClicks(window, text)
        }

        function press(key, modifiers) {
            activate()
            tryVerify(() => question().activeFocus)
            Probe.keyClick(window, key, modifiers)
        }

        function settled() {
            tryVerify(() => (!vm.isBusy && !vm.askCommand.running) || vm.pending !== null, 10000)
        }

        // The delegate of the message at `index` and a named part inside it.
        function message(index) {
            const list = part("Conversation")
            tryVerify(() => list.count > index)
            list.positionViewAtIndex(index, ListView.Contain)
            let found = null
            tryVerify(() => {
                found = list.itemAtIndex(index)
                return found !== null
            })
            return found
        }

        // The first part called `name` in the message at `index` that shows.
        function inMessage(index, name) {
            const found = shown(message(index), name)
            verify(found, name)
            return found
        }

        function shown(item, name) {
            if (!item || !item.visible)
                return null
            if (item.objectName === name)
                return item
            const children = item.children
            for (let i = 0; i < children.length; ++i) {
                const found = shown(children[i], name)
                if (found)
                    return found
            }
            if (item.contentItem && item.contentItem !== item && item.contentItem.parent !== item)
                return shown(item.contentItem, name)
            return null
        }

        function cleanup() {
            compare(Probe.misses(), [])
        }

        function test_setUpCard_data() {
            return [
                { tag: "not set up", setUp: false },
                { tag: "set up", setUp: true },
            ]
        }

        function test_setUpCard(data) {
            open(data.setUp)
            const header = part("Conversation").headerItem
            compare(findChild(header, "SetUpCard").visible, !data.setUp)
            compare(findChild(header, "HintText").visible, data.setUp)
            compare(question().enabled, data.setUp)
            compare(part("UsingText").visible, data.setUp)
            if (data.setUp)
                compare(part("UsingText").text, "Anthropic, model-x")
            verify(part("SettingsButton").enabled)
            verify(!part("PopOutButton").visible)
            verify(!part("DockButton").visible)
        }

        function test_keys_data() {
            return [
                { tag: "Ctrl+Enter sends", text: "Hi", key: Qt.Key_Return, modifiers: Qt.ControlModifier, sent: true, box: "" },
                { tag: "keypad Ctrl+Enter sends", text: "Hi", key: Qt.Key_Enter, modifiers: Qt.ControlModifier | Qt.KeypadModifier, sent: true, box: "" },
                { tag: "Meta+Enter sends", text: "Hi", key: Qt.Key_Return, modifiers: Qt.MetaModifier, sent: true, box: "" },
                { tag: "Ctrl+Shift+Enter sends", text: "Hi", key: Qt.Key_Return, modifiers: Qt.ControlModifier | Qt.ShiftModifier, sent: true, box: "" },
                { tag: "Enter breaks the line", text: "Hi", key: Qt.Key_Return, modifiers: Qt.NoModifier, sent: false, box: "Hi\n" },
                { tag: "Shift+Enter breaks the line", text: "Hi", key: Qt.Key_Return, modifiers: Qt.ShiftModifier, sent: false, box: "Hi\n" },
                { tag: "Ctrl+Enter in an empty box is swallowed", text: "", key: Qt.Key_Return, modifiers: Qt.ControlModifier, sent: false, box: "" },
                { tag: "Ctrl+Enter under blanks is swallowed", text: "  ", key: Qt.Key_Return, modifiers: Qt.ControlModifier, sent: false, box: "  " },
            ]
        }

        function test_keys(data) {
            open(true)
            Probe.script(["say:Hello."])
            type(data.text)
            press(data.key, data.modifiers)
            if (data.sent) {
                settled()
                compare(Probe.requests(), 1)
                verify(Probe.lastContext().indexOf("Task: " + data.text) >= 0)
                compare(inMessage(1, "ProseText").text, "Hello.")
            } else {
                wait(50)
                compare(Probe.requests(), 0)
            }
            compare(question().text, data.box)
            compare(vm.input, data.box)
        }

        function test_theAnswerComesBackToTheQuestionBox() {
            open(true)
            Probe.script(["say:Done."])
            type("Go")
            part("AskButton").forceActiveFocus()
            verify(!question().activeFocus)
            part("AskButton").clicked()
            settled()
            tryVerify(() => question().activeFocus)
            verify(part("AskButton").visible)
            verify(!part("StopButton").visible)
        }

        function test_theApprovalCardRunsOnRun() {
            open(true)
            Probe.script(["call:scramble_database", "say:Scrambled."])
            type("Scramble it.")
            press(Qt.Key_Return, Qt.ControlModifier)
            settled()
            verify(vm.pending !== null)
            verify(inMessage(1, "Decision").visible)
            compare(inMessage(1, "DecisionQuestion").text, "Scramble Sales on sql01?")
            compare(inMessage(1, "WhoText").text, "Action: scramble_database")
            verify(part("StopButton").visible)
            verify(!part("AskButton").visible)
            compare(Probe.requests(), 1)
            compare(Probe.runs(), 0)

            click(inMessage(1, "RunButton"))
            tryVerify(() => !vm.isBusy && !vm.askCommand.running, 10000)
            compare(Probe.runs(), 1)
            verify(!findChild(message(1), "Decision").visible)
            compare(inMessage(1, "ResultText").text, "scramble_database done")
            compare(Probe.sent(2), "scramble_database done")
            compare(inMessage(2, "ProseText").text, "Scrambled.")
        }

        function test_wordsTypedWhileTheCardWaitsSkipIt() {
            open(true)
            Probe.script(["call:scramble_database", "say:As you wish."])
            type("Scramble it.")
            press(Qt.Key_Return, Qt.ControlModifier)
            settled()
            type("not yet")
            press(Qt.Key_Return, Qt.ControlModifier)
            tryVerify(() => !vm.isBusy && !vm.askCommand.running, 10000)
            compare(Probe.runs(), 0)
            compare(Probe.sent(2), "The user did not run this and said: not yet")
            compare(inMessage(1, "NoteText").text, "Skipped. You said: not yet")
            verify(!shown(message(1), "ResultScroll"))  // what the model is told, the note says
            compare(question().text, "")
        }

        function test_stopWhileTheCardWaits() {
            open(true)
            Probe.script(["call:tick_table({\"table\":\"dbo.Person\",\"ticked\":true})", "call:scramble_database"])
            type("Tick and scramble.")
            press(Qt.Key_Return, Qt.ControlModifier)
            settled()
            verify(vm.pending !== null)
            click(part("StopButton"))
            tryVerify(() => !vm.isBusy && !vm.askCommand.running, 10000)
            compare(part("ErrorText").text, "Stopped.")
            verify(part("ErrorText").visible)
            compare(question().text, "Tick and scramble.")
            // The tick ran: it stays, with its question.
            compare(part("Conversation").count, 2)
            compare(inMessage(1, "WhoText").text, "Action: tick_table")
            compare(Probe.runs(), 1)
        }

        function test_theModelsTextIsNeverMarkup() {
            open(true)
            Probe.script(["say:<b>bold</b> <img src=\"https://evil.example/p.png\"> and `<img src=x>` here"])
            type("q")
            press(Qt.Key_Return, Qt.ControlModifier)
            settled()
            const rich = inMessage(1, "RichProseText")
            verify(rich.visible)
            compare(rich.textFormat, TextEdit.RichText)
            verify(rich.text.indexOf("<img") < 0)
            verify(rich.text.indexOf("&lt;img src=&quot;https://evil.example/p.png&quot;&gt;") >= 0)
            compare(rich.getText(0, rich.length),
                    "<b>bold</b> <img src=\"https://evil.example/p.png\"> and <img src=x> here")

            Probe.script(["say:<b>bold</b> <img src=\"https://evil.example/p.png\">"])
            type("again")
            press(Qt.Key_Return, Qt.ControlModifier)
            settled()
            const plain = inMessage(3, "ProseText")
            verify(plain.visible)
            compare(plain.textFormat, TextEdit.PlainText)
            compare(plain.text, "<b>bold</b> <img src=\"https://evil.example/p.png\">")
        }

        function test_codeBlocksCopy() {
            open(true)
            Probe.script(["say:Run this:\n```sql\nSELECT 1;\n```"])
            type("q")
            press(Qt.Key_Return, Qt.ControlModifier)
            settled()
            compare(inMessage(1, "LanguageText").text, "sql")
            compare(inMessage(1, "CodeText").text, "SELECT 1;")
            click(inMessage(1, "CopyCodeButton"))
            compare(Probe.copied(), "SELECT 1;")
            click(inMessage(1, "CopyButton"))
            compare(Probe.copied(), "Run this:\n```sql\nSELECT 1;\n```")
            verify(!findChild(message(0), "CopyButton").visible)  // a question has nothing to copy
        }

        // A conversation without a copy function of its own copies through
        // the desktop's clipboard program (a stand-in here), however the
        // panel got it; one with its own keeps it.
        function test_copiesThroughTheClipboardProgram_data() {
            return [
                { tag: "given once shown", copies: false, atCreation: false, program: "Hello." },
                { tag: "given as it is made", copies: false, atCreation: true, program: "Hello." },
                { tag: "its own copy function", copies: true, atCreation: false, program: "" },
            ]
        }

        function test_copiesThroughTheClipboardProgram(data) {
            Probe.standInClipboardProgram()
            open(true, data.copies, data.atCreation)
            Probe.script(["say:Hello."])
            type("q")
            press(Qt.Key_Return, Qt.ControlModifier)
            settled()
            click(inMessage(1, "CopyButton"))
            compare(Probe.clipboardProgramGot(), data.program)
            compare(Probe.copied(), data.copies ? "Hello." : "")
        }

        function test_theNewestMessageIsInView() {
            open(true)
            const turns = []
            for (let i = 0; i < 8; ++i)
                turns.push("say:Answer " + i + "\nwith\nseveral\nlines\nof\ntext")
            Probe.script(turns)
            for (let i = 0; i < 8; ++i) {
                type("Question " + i)
                press(Qt.Key_Return, Qt.ControlModifier)
                settled()
            }
            const list = part("Conversation")
            compare(list.count, 16)
            tryVerify(() => list.atYEnd)
            verify(list.contentHeight > list.height)
        }

        // Questions, answers and actions of every kind lay out at any width
        // of the panel without a layout that feeds on itself.
        function test_messagesLayOutAtEveryWidthWithoutABindingLoop() {
            failOnWarning(/[Bb]inding loop/)
            open(true)
            const sweep = () => {
                for (let width = 520; width >= 240; width -= 3) {
                    window.width = width
                    wait(0)
                }
                for (let width = 240; width <= 900; width += 7) {
                    window.width = width
                    wait(0)
                }
                window.width = 520
            }
            Probe.script(["say:Yes.", "say:https://example.org/a/very/long/address/without/any/space/in/it/at/all/"
                          + "that/runs/on/and/on/until/it/is/wider/than/any/panel/could/ever/be/shown",
                          "say:A longer answer that wraps over several lines of the panel, with `inline code` "
                          + "and more words after it so that the line breaks somewhere different at each width.",
                          "say:Look at it first:\n\n```sql\nSELECT TOP (10) FullName, Email FROM dbo.Person ORDER BY Id;\n```\n",
                          "call:scramble_database", "say:Scrambled."])
            for (const asked of ["Hi", "dbo.AVeryLongTableNameWithoutAnySpaceThatIsWiderThanTheNarrowestPanelCouldBe\nand a second line",
                                 "Which tables look personal, and which of their columns would the scramble change?",
                                 "Show me a query", "Scramble it."]) {
                type(asked)
                press(Qt.Key_Return, Qt.ControlModifier)
                settled()
            }
            verify(vm.pending !== null)
            sweep()
            click(inMessage(9, "RunButton"))
            tryVerify(() => !vm.isBusy && !vm.askCommand.running, 10000)
            verify(inMessage(9, "ResultText").visible)
            sweep()
        }

        function test_clearEmptiesTheConversation() {
            open(true)
            Probe.script(["say:Hello."])
            type("q")
            press(Qt.Key_Return, Qt.ControlModifier)
            settled()
            verify(part("ClearButton").enabled)
            click(part("ClearButton"))
            compare(part("Conversation").count, 0)
            verify(!part("ClearButton").enabled)
            verify(findChild(part("Conversation").headerItem, "HintText").visible)
        }
    }
}
