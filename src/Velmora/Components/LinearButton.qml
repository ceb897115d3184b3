import QtQuick
import QtQuick.Templates as T
import Velmora.Theme
import Velmora.Components

// The main call to action: white text on the purple gradient (the hover
// gradient under the pointer, buttonPressed while pressed, a quiet fill when
// disabled), padded 16 by 6 around a label at least 20 high, so the default
// button is at least 32 high. Shape rounded (radius 8) by default, or capsule.
T.Button {
    id: control

    property int shape: ButtonShape.Rounded
    property real cornerRadius: 8
    property real insetWidth: 16
    property real insetHeight: 6
    readonly property bool hovering: hover.hovered
    readonly property string fillState: fill.fillState
    // The colour of the label (white, or textTertiary when disabled), for
    // callers that give their own content.
    readonly property color contentColor: enabled ? "#ffffff" : Theme.textTertiary

    font: Theme.body
    leftPadding: insetWidth
    rightPadding: insetWidth
    topPadding: insetHeight
    bottomPadding: insetHeight
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(20, implicitContentHeight) + topPadding + bottomPadding
    Accessible.name: text

    HoverHandler { id: hover; cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.contentColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.InQuad } }
    }

    background: LinearButtonBackground {
        id: fill
        enabled: control.enabled
        pressed: control.down
        hovering: control.hovering
        shape: control.shape
        cornerRadius: control.cornerRadius
    }
}
