import QtQuick
import QtQuick.Templates as T
import Velmora.Theme
import Velmora.Components

// A small round icon button with the fill of the primary buttons: a symbol
// padded 4 on every side, on the circle inscribed in the button.
T.Button {
    id: control

    property string symbol
    property real symbolSize: 16
    // What a screen reader calls the button.
    property string accessibilityLabel
    readonly property bool hovering: hover.hovered
    readonly property string fillState: fill.fillState

    padding: 4
    Accessible.name: accessibilityLabel
    implicitWidth: Math.max(implicitContentWidth + leftPadding + rightPadding, implicitHeight)
    implicitHeight: Math.max(20, implicitContentHeight) + topPadding + bottomPadding

    HoverHandler { id: hover; cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }

    contentItem: Item {
        implicitWidth: icon.width
        implicitHeight: icon.height
        SymbolImage {
            id: icon
            anchors.centerIn: parent
            name: control.symbol
            size: control.symbolSize
            color: control.enabled ? "#ffffff" : Theme.textTertiary
        }
    }

    background: LinearButtonBackground {
        id: fill
        enabled: control.enabled
        pressed: control.down
        hovering: control.hovering
        shape: ButtonShape.Circle
    }
}
