import QtQuick
import Velmora.Theme
import Velmora.ChatInputBar

// A tooltip bubble: the text on a rounded body with an arrow on `edge`, the
// text kept centred on the body, clear of the arrow. It never wraps.
Item {
    id: root

    property string tooltip
    property int edge: TooltipShape.Bottom

    implicitWidth: label.implicitWidth + 24 + (edge === TooltipShape.Leading || edge === TooltipShape.Trailing ? 8 : 0)
    implicitHeight: label.implicitHeight + 16 + (edge === TooltipShape.Top || edge === TooltipShape.Bottom ? 8 : 0)

    TooltipShape {
        anchors.fill: parent
        arrowEdge: root.edge
        arrowWidth: 12
        arrowHeight: 8
        cornerRadius: 8
        color: Qt.rgba(Theme.primaryBackground.r, Theme.primaryBackground.g, Theme.primaryBackground.b, 0.96)
    }
    Text {
        id: label
        x: 12 + (root.edge === TooltipShape.Leading ? 8 : 0)
        y: 8 + (root.edge === TooltipShape.Top ? 8 : 0)
        text: root.tooltip
        textFormat: Text.PlainText
        font: Theme.body
        color: Theme.textPrimary
    }
}
