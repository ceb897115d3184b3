import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components

// The tip that points at the title bar's model button until the user closes
// it: the tip card under an arrow over the button's centre.
Popup {
    id: tip
    // The title bar's model button, which the tip points at, and the
    // control after it in the Tab order.
    required property Item modelButton
    required property Item moreButton
    readonly property alias closeButton: card.closeButton
    objectName: "modelSelectionTip"
    parent: modelButton
    x: 0
    y: modelButton.height + 6
    padding: 0
    // Not on Escape: an open popup that Escape closes takes the window's
    // key sequences (Ctrl+Q, Ctrl+,) for itself, and this one stays open
    // while the user works around it.
    closePolicy: Popup.CloseOnPressOutsideParent
    background: null
    // Named; it leaves the keyboard where it is.
    SheetFocus { popup: tip; keepsKeyboard: false; name: qsTr("Switch Model") }
    contentItem: Item {
        implicitWidth: card.implicitWidth
        implicitHeight: card.implicitHeight + 7
        // The arrow on the top edge, over the button's centre.
        Canvas {
            id: arrow
            z: 1
            x: tip.modelButton.width / 2 - width / 2
            width: 16
            height: 8
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.beginPath()
                ctx.moveTo(0, height)
                ctx.lineTo(width / 2, 0.5)
                ctx.lineTo(width, height)
                ctx.closePath()
                ctx.fillStyle = Theme.primaryBackground
                ctx.fill()
                ctx.strokeStyle = Theme.controlBorderColor
                ctx.lineWidth = 1
                ctx.beginPath()
                ctx.moveTo(0, height)
                ctx.lineTo(width / 2, 0.5)
                ctx.lineTo(width, height)
                ctx.stroke()
            }
            Connections {
                target: Theme
                function onChanged() { arrow.requestPaint() }
            }
        }
        ModelSelectionTip {
            id: card
            y: 7
            width: 300
            // The tip stands between the model button and the title in
            // the Tab order while it shows.
            tabBefore: tip.modelButton
            tabAfter: tip.moreButton
            onDismissed: {
                TipCenter.invalidate("ModelSelectionTip")
                tip.close()
            }
        }
    }
}
