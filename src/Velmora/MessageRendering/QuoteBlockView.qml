import QtQuick
import Velmora.Theme
import Velmora.MessageRendering

// A block quote: its text (indented by the rendering) with a bar beside it.
Item {
    id: root

    property var styledText

    implicitHeight: body.implicitHeight

    Rectangle {
        x: 2
        width: 3
        height: body.height
        radius: 1.5
        color: Theme.textQuaternary
    }

    AttributedTextView {
        id: body
        width: root.width
        styledText: root.styledText
    }
}
