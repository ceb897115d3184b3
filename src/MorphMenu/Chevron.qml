import QtQuick
import MorphMenu

// A small chevron pointing right or down, drawn (the menu uses no icon set).
Canvas {
    id: root

    property color color: MorphMenuStyle.secondaryText
    property bool down: false

    implicitWidth: 10
    implicitHeight: 10
    onColorChanged: requestPaint()
    onDownChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.strokeStyle = root.color
        ctx.lineWidth = 1.5
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        ctx.beginPath()
        if (root.down) {
            ctx.moveTo(width * 0.2, height * 0.35)
            ctx.lineTo(width * 0.5, height * 0.65)
            ctx.lineTo(width * 0.8, height * 0.35)
        } else {
            ctx.moveTo(width * 0.35, height * 0.2)
            ctx.lineTo(width * 0.65, height * 0.5)
            ctx.lineTo(width * 0.35, height * 0.8)
        }
        ctx.stroke()
    }
}
