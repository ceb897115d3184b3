import QtQuick
import Velmora.Theme
import Velmora.Components

// A text still being received, followed by a round caret in the accent colour
// that blinks every half second while streaming and is not drawn once the
// stream has ended. Empty and not streaming: nothing at all, no blank line.
// The caret takes its place in the text (a blank and a caret-wide space after
// the last character, wrapping with the text), so the text never reflows when
// it blinks. It is two thirds of one line high.
Item {
    id: root

    property string text
    property bool isStreaming: false
    property font font: Theme.body
    property color color: Theme.textPrimary
    readonly property bool caretVisible: state.caretVisible
    readonly property real caretDiameter: Math.round(metrics.height * 2 / 3)

    visible: state.shown
    // Measured apart from the wrapping edit: reading a wrapping TextEdit's
    // implicit width lays it out again inside the binding (a binding loop).
    implicitWidth: state.shown ? Math.ceil(unwrapped.advanceWidth) : 0
    implicitHeight: state.shown ? edit.implicitHeight : 0

    PrintingTextState {
        id: state
        text: root.text
        streaming: root.isStreaming
        // No blink while nobody can see it.
        inView: root.visible && root.Window.window !== null && root.Window.window.visible
    }

    FontMetrics { id: metrics; font: root.font }
    // Its first 400 characters are wider than any column it is shown in:
    // measuring further would only cost time on every streamed piece.
    TextMetrics { id: unwrapped; font: root.font; text: (root.text.length > 400 ? root.text.substring(0, 400) : root.text) + " \u2003" }

    // What the edit holds before the caret's place.
    property string shownText
    function showText() {
        const next = text
        const before = shownText
        if (next.length > before.length && before.length > 0 && next.startsWith(before))
            edit.insert(before.length, next.substring(before.length))
        else if (next !== before)
            edit.text = next + " \u2003"
        shownText = next
    }
    onTextChanged: showText()
    Component.onCompleted: showText()

    TextEdit {
        id: edit
        objectName: "printingText"
        width: root.width
        visible: state.shown
        // The em space after the text holds the caret's place.
        text: " \u2003"
        font: root.font
        color: root.color
        wrapMode: TextEdit.Wrap
        readOnly: true
        selectByMouse: true
        selectionColor: Theme.selection
        textFormat: TextEdit.PlainText
    }

    Rectangle {
        id: caret
        objectName: "caret"
        readonly property rect slot: {
            edit.text; edit.width; edit.contentHeight
            return edit.positionToRectangle(Math.max(0, edit.length - 1))
        }
        x: slot.x + Math.max(0, (metrics.advanceWidth("\u2003") - width) / 2)
        y: slot.y + (slot.height - height) / 2
        width: root.caretDiameter
        height: width
        radius: width / 2
        color: Theme.accentColor
        visible: state.caretVisible
    }
}
