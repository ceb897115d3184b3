import QtQuick
import Velmora.Theme
import Velmora.Components

// The fill of the primary buttons, chosen by state in this order: disabled
// (secondaryBackground), pressed (buttonPressed), under the pointer (the hover
// gradient), else the purple gradient; clipped to the button's shape.
// Switching between enabled and disabled fades; press and hover switch at once.
Item {
    id: root

    property bool enabled: true
    property bool pressed: false
    property bool hovering: false
    property int shape: ButtonShape.Rounded
    property real cornerRadius: 8

    readonly property string fillState: !enabled ? "disabled" : pressed ? "pressed" : hovering ? "hover" : "rest"
    readonly property real side: Math.min(width, height)
    readonly property real shapeRadius: shape === ButtonShape.Rounded ? cornerRadius : side / 2
    // The corners of the fill, which the focus ring follows.
    readonly property real radius: shapeRadius

    property Gradient restGradient: PurpleGradient {}
    property Gradient hoverGradient: HoverGradient {}

    Rectangle {
        id: fill
        objectName: "buttonFill"
        width: root.shape === ButtonShape.Circle ? root.side : root.width
        height: root.shape === ButtonShape.Circle ? root.side : root.height
        anchors.centerIn: parent
        radius: root.shapeRadius
        color: Theme.buttonPressed
        gradient: root.pressed ? null : root.hovering ? root.hoverGradient : root.restGradient
        // Cross-faded with the disabled fill, so no edge of one shows under the other.
        opacity: 1 - disabledFill.opacity
    }

    Rectangle {
        id: disabledFill
        anchors.fill: fill
        radius: fill.radius
        color: Theme.secondaryBackground
        opacity: root.enabled ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.InQuad } }
    }
}
