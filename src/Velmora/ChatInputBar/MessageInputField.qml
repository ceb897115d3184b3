import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components

// The chat's message field: one line high when empty, growing with its text
// up to half the height of its window and scrolling beyond that, shrinking
// back as the text does; never less than 30 points high. Return submits the
// whole text and leaves it in the field (the caller empties it), Shift-Return
// breaks the line; nothing is submitted while an input method is composing.
// fullScreen: no height of its own, it fills what its container gives it.
Item {
    id: root

    property string text
    property string placeholder
    property int fontSize: 14
    property bool fullScreen: false
    property real defaultHeight: 22
    property real insetLeading: 0
    property real insetTrailing: 0
    // Mirrors whether the field has the keyboard focus; setting it true asks for the focus.
    property bool isFocused: false
    // Where the keyboard's focus ring goes round the field (its panel, say);
    // none: round the text itself.
    property Item focusRingItem: null

    // The editor's height: starts one line high and follows the text.
    property real editorHeight: 22
    readonly property real minimumHeight: 30
    readonly property alias textArea: area

    signal submitted()

    implicitWidth: 240
    implicitHeight: fullScreen ? minimumHeight : Math.max(minimumHeight, editorHeight)

    // The height of the laid-out text with its small insets, measured after each change.
    readonly property real textHeight: Math.ceil(area.contentHeight + area.topPadding + area.bottomPadding)
    onTextHeightChanged: Qt.callLater(root.grow)
    onDefaultHeightChanged: Qt.callLater(root.grow)

    function grow() {
        const h = root.textHeight
        if (h > root.defaultHeight) {
            // At most half of the window, beyond that the text scrolls. A
            // field in no window keeps its height.
            const window = root.Window.window
            if (window)
                root.editorHeight = Math.min(h, window.height / 2)
        } else if (h < root.defaultHeight) {
            root.editorHeight = root.defaultHeight
        }
    }

    Flickable {
        id: flick
        objectName: "messageFieldScroller"
        x: root.insetLeading
        width: root.width - root.insetLeading - root.insetTrailing
        height: root.fullScreen ? Math.max(root.minimumHeight, root.height) : root.editorHeight
        // Vertically centred in the field's minimum height.
        y: root.fullScreen ? 0 : Math.max(0, (root.height - height) / 2)
        contentWidth: width
        contentHeight: Math.max(height, root.textHeight)
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        clip: true

        ScrollBar.vertical: ScrollBar {
            policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        TextArea.flickable: TextArea {
            id: area
            objectName: "growingFieldText"
            readonly property Item focusRingItem: root.focusRingItem
            placeholderText: root.placeholder
            Accessible.name: root.placeholder.length > 0 ? root.placeholder : qsTr("Message")
            font: Theme.font(root.fontSize)
            color: Theme.textPrimary
            placeholderTextColor: Theme.placeholderText
            selectionColor: Theme.selection
            selectedTextColor: Theme.textPrimary
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            topPadding: 2
            bottomPadding: 2
            leftPadding: 0
            rightPadding: 0
            background: null

            // Both ways by assignment, not a binding: the edit changes the
            // text it is given (line breaks), and a binding written back
            // while it updates is a loop.
            onTextChanged: if (root.text !== text) root.text = text
            Component.onCompleted: text = root.text
            onActiveFocusChanged: if (root.isFocused !== activeFocus) root.isFocused = activeFocus
            onCursorRectangleChanged: {
                // Keep the caret in view while the text scrolls.
                const r = cursorRectangle
                if (r.y < flick.contentY)
                    flick.contentY = r.y
                else if (r.y + r.height > flick.contentY + flick.height)
                    flick.contentY = r.y + r.height - flick.height + bottomPadding
            }

            Keys.onPressed: (event) => {
                const action = KitGeometry.returnKeyAction(KitGeometry.Enter, event.key, event.modifiers,
                                                           area.inputMethodComposing)
                if (action === KitGeometry.Submit) {
                    event.accepted = true
                    root.submitted()
                } else if (action === KitGeometry.Swallow) {
                    event.accepted = true
                } else if (action === KitGeometry.InsertNewline) {
                    event.accepted = true
                    if (area.selectedText.length > 0)
                        area.remove(area.selectionStart, area.selectionEnd)
                    area.insert(area.cursorPosition, "\n")
                }
            }
        }
    }

    onTextChanged: if (area.text !== text) area.text = text

    // Later, when the field is in a window; not at all once it is gone.
    function takeFocusLater() {
        Qt.callLater(() => { if (root && root.Window.window) area.forceActiveFocus() })
    }
    onIsFocusedChanged: if (isFocused && !area.activeFocus) takeFocusLater()
}
