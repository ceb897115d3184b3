import QtQuick
import Velmora.Theme
import Velmora.Components

// The "paperplane" symbol with a thin pink ring that keeps unwinding around
// it, a sign of a message being sent: from the full ring, the visible arc
// shrinks to nothing in a second as its start sweeps along, and starts again.
Item {
    id: root

    property real symbolSize: 16
    property color color: Theme.textSecondary
    // The start of the visible arc, as a fraction of the ring.
    property real trimFrom: 0

    implicitWidth: symbolSize + 8
    implicitHeight: symbolSize + 8

    ArcItem {
        anchors.fill: parent
        anchors.leftMargin: 0.5
        anchors.rightMargin: -0.5
        anchors.topMargin: -1
        anchors.bottomMargin: 1
        strokeWidth: 1
        color: "#ff2d55"
        from: root.trimFrom
        to: 1
    }

    SymbolImage {
        anchors.centerIn: parent
        name: "paperplane"
        size: root.symbolSize
        color: root.color
    }

    NumberAnimation on trimFrom {
        from: 0
        to: 1
        duration: 1000
        easing.type: Easing.InQuad
        loops: Animation.Infinite
        running: root.visible
    }
}
