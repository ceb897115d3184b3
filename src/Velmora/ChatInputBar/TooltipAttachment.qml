import QtQuick
import Velmora.ChatInputBar

// A tooltip bubble for the item it is placed in (anchors.fill the target):
// below the target when the target sits within 400 points of the window's
// top, above it otherwise, its left edge on the target's. It takes no room
// and may reach over other content.
Item {
    id: root

    property bool isPresented: false
    property string tooltip

    readonly property bool below: {
        const top = mapToItem(null, 0, 0).y
        return TooltipShape.placeBelow(top)
    }

    z: 1000
    TooltipView {
        objectName: "tooltipBubble"
        visible: root.isPresented
        tooltip: root.tooltip
        edge: root.below ? TooltipShape.Top : TooltipShape.Bottom
        x: 0
        y: root.below ? root.height + 10 : -root.height - 10
    }
}
