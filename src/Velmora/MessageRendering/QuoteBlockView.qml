import QtQuick
import Velmora.Theme
import Velmora.MessageRendering

// A block quote: its text (indented by the rendering) with a bar beside it.
Item {
    id: root

    // As AttributedTextView takes it.
    property var styledText
    property MessageBlockModel blocks: null
    property int block: -1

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
        blocks: root.blocks
        block: root.block
    }
}
