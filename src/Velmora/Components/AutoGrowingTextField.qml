import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components

// A multi-line plain-text input that sizes itself in whole lines: at least
// `reserveLines` (one at least), growing with its text up to `maxGrowLines`,
// scrolling beyond that. It submits on Return (Shift-Return breaks the line)
// or, with submitKey CommandEnter, on Ctrl-Return (Return breaks the line);
// nothing is submitted while an input method is composing. Every change of
// its total height of more than half a point is reported.
Item {
    id: root

    property string text
    property string placeholder
    // What a screen reader calls the field.
    property string accessibleName: placeholder
    property font font: Theme.body
    property int reserveLines: 1
    property int maxGrowLines: 5
    property real insetTop: 0
    property real insetLeading: 0
    property real insetBottom: 0
    property real insetTrailing: 0
    property int submitKey: KitGeometry.Enter
    property bool autoFocus: false
    // Mirrors whether the field has the keyboard focus; setting it true asks for the focus.
    property bool isFocused: false
    // Where the keyboard's focus ring goes round the field (its panel, say);
    // none: round the text itself.
    property Item focusRingItem: null

    signal submitted()
    signal heightReported(real total)

    readonly property real lineHeight: Math.ceil(fontMetrics.lineSpacing)
    readonly property var metrics: KitGeometry.growingField(reserveLines, maxGrowLines, lineHeight,
                                                            area.contentHeight, insetTop, insetBottom)
    readonly property alias textArea: area
    property real lastReported: -1

    implicitWidth: 240
    implicitHeight: metrics.total

    FontMetrics { id: fontMetrics; font: root.font }

    Flickable {
        id: flick
        objectName: "growingFieldScroller"
        x: root.insetLeading
        y: root.insetTop
        width: root.width - root.insetLeading - root.insetTrailing
        height: root.metrics.visibleHeight
        contentWidth: width
        contentHeight: root.metrics.textHeight
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: root.metrics.showsScroller
        clip: true

        ScrollBar.vertical: ScrollBar {
            objectName: "growingFieldScrollBar"
            policy: root.metrics.showsScroller ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        TextArea.flickable: TextArea {
            id: area
            objectName: "growingFieldText"
            readonly property Item focusRingItem: root.focusRingItem
            text: root.text
            placeholderText: root.placeholder
            Accessible.name: root.accessibleName
            font: root.font
            color: Theme.textPrimary
            placeholderTextColor: Theme.placeholderText
            selectionColor: Theme.selection
            selectedTextColor: Theme.textPrimary
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            padding: 0
            leftPadding: 0
            rightPadding: 0
            background: null

            onTextChanged: if (root.text !== text) root.text = text
            onActiveFocusChanged: if (root.isFocused !== activeFocus) root.isFocused = activeFocus

            Keys.onPressed: (event) => {
                const action = KitGeometry.returnKeyAction(root.submitKey, event.key, event.modifiers,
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

    // Later, when the field is in a window; not at all once it is gone.
    function takeFocusLater() {
        Qt.callLater(() => { if (root && root.Window.window) area.forceActiveFocus() })
    }
    onIsFocusedChanged: if (isFocused && !area.activeFocus) takeFocusLater()
    Component.onCompleted: if (autoFocus || isFocused) takeFocusLater()

    // Reports only real changes of the total, and only once the field has a width.
    function reportHeight() {
        if (width <= 0 || !KitGeometry.heightChanged(lastReported, metrics.total))
            return
        lastReported = metrics.total
        heightReported(metrics.total)
    }
    onMetricsChanged: reportHeight()
    onWidthChanged: reportHeight()
}
