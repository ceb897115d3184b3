import QtQuick
import Velmora.Theme
import Velmora.Components
import Velmora.MessageRendering

// A text still being received, selectable, followed by a round caret in the
// accent colour that blinks every half second while streaming and is not
// drawn once the stream has ended. Empty and not streaming: nothing at all,
// no blank line. The caret takes its place in the text (a blank and a
// caret-wide space after the last character, wrapping with the text), so the
// text never reflows when it blinks. It is two thirds of one line high.
//
// The text is a model's source, which the view follows in C++ (a streamed
// answer never passes through the script engine), or text, given whole. A
// growing text is laid out as the conversation's replies are: what comes
// before its last paragraph moves, once long, to views of its own that no
// longer change, so each piece re-lays out only the tail. Without
// showsCaret it is the same text with no caret and no room for one.
Item {
    id: root

    property string text
    property MessageTextSource source: null
    property bool isStreaming: false
    property bool showsCaret: true
    property font font: Theme.body
    property color color: Theme.textPrimary
    property int horizontalAlignment: Text.AlignLeft
    // Past this many characters the start of a growing text moves to a view above.
    property int growingTextLimit: 1000
    readonly property bool hasText: edit.hasText
    readonly property bool caretVisible: state.caretVisible
    readonly property real caretDiameter: Math.round(metrics.height * 2 / 3)

    // The whole text (a copy button's, a speaker's).
    function plainText() { return edit.wholeText() }

    visible: state.shown
    // Its width is the column's: no measuring of the text at every piece.
    implicitHeight: state.shown ? edit.implicitHeight : 0

    PrintingTextState {
        id: state
        hasText: edit.hasText
        streaming: root.isStreaming && root.showsCaret
        // No blink while nobody can see it.
        inView: root.visible && root.Window.window !== null && root.Window.window.visible
    }

    FontMetrics { id: metrics; font: root.font }

    AttributedTextView {
        id: edit
        objectName: "printingText"
        width: root.width
        visible: state.shown
        plain: true
        source: root.source
        plainText: root.source ? "" : root.text
        fontSize: root.font.pixelSize
        lineSpacing: 0
        // The em space after the text holds the caret's place.
        trailer: root.showsCaret ? " \u2003" : ""
        growingTextLimit: root.growingTextLimit
        color: root.color
        horizontalAlignment: root.horizontalAlignment
    }

    // Looked up again after each write, only while the caret shows.
    TextEndPlace {
        id: slot
        view: edit
        revision: edit.revision
        active: state.caretVisible
    }

    Rectangle {
        id: caret
        objectName: "caret"
        x: slot.x + Math.max(0, (metrics.advanceWidth("\u2003") - width) / 2)
        y: slot.y + (slot.height - height) / 2
        width: root.caretDiameter
        height: width
        radius: width / 2
        color: Theme.accentColor
        visible: state.caretVisible
    }
}
