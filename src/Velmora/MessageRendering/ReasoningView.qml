import QtQuick
import Velmora.Theme
import Velmora.MessageRendering

// The model's reasoning above its reply: plain text with a thin bar on its
// leading edge.
Item {
    id: root

    property string text
    property int fontSize: 14
    // The text in the secondary colour (a reply's reasoning) or the text colour.
    property bool secondary: true
    property real barWidth: 3

    implicitHeight: body.implicitHeight + 5

    Rectangle {
        y: 5
        width: root.barWidth
        height: body.height
        radius: root.barWidth === 3 ? 2 : 0
        color: Theme.separator
    }

    AttributedTextView {
        id: body
        objectName: "reasoningText"
        x: 15
        y: 5
        width: Math.max(0, root.width - 15)
        styledText: MessageText.plain(root.text, root.fontSize, root.secondary)
    }
}
