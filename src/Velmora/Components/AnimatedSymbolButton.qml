import QtQuick
import QtQuick.Templates as T
import Velmora.Theme
import Velmora.Components

// A symbol action button (copy, share, speak, insert) that bounces downwards
// each time it is pressed down: once at the press, not again at the release.
// Disabled it shows at 40 % and does not move. No other pressed or hover look.
T.Button {
    id: control

    property string symbol
    property real symbolSize: 16
    property color color: Theme.textSecondary
    property string accessibilityLabel
    // How many presses have played the bounce; only grows.
    property int pressedCount: 0
    // Most buttons are never pressed (one per code block, four per reply):
    // the bounce is made at the first press.
    property Animation bounce: null

    // Without a hover look it takes no hover: Qt would otherwise visit it
    // with the pointer's position at every frame in which anything moves.
    hoverEnabled: false
    implicitWidth: Math.max(28, icon.width + 8)
    implicitHeight: Math.max(28, icon.height + 8)
    opacity: enabled ? 1.0 : 0.4
    Accessible.name: accessibilityLabel

    onPressedChanged: if (pressed && enabled) pressedCount += 1
    onPressedCountChanged: {
        if (!bounce)
            bounce = bounceComponent.createObject(control)
        bounce.restart()
    }

    // The symbol is the button's own child, not its content item: a
    // control makes its content item as a deferred property, a dear step for
    // a button that every reply shown makes four of.
    contentItem: null
    background: null
    SymbolImage {
        id: icon
        anchors.centerIn: parent
        name: control.symbol
        size: control.symbolSize
        color: control.color
        transform: [
            Scale { id: squash; origin.x: icon.width / 2; origin.y: icon.height }
        ]
    }

    Component {
        id: bounceComponent
        SequentialAnimation {
            ParallelAnimation {
                NumberAnimation { target: squash; property: "yScale"; to: 0.78; duration: 90; easing.type: Easing.OutQuad }
                NumberAnimation { target: squash; property: "xScale"; to: 1.08; duration: 90; easing.type: Easing.OutQuad }
            }
            ParallelAnimation {
                NumberAnimation { target: squash; property: "yScale"; to: 1; duration: 260; easing.type: Easing.OutBack; easing.overshoot: 2.2 }
                NumberAnimation { target: squash; property: "xScale"; to: 1; duration: 260; easing.type: Easing.OutBack; easing.overshoot: 2.2 }
            }
        }
    }
}
