import QtQuick
import Velmora.Theme
import Velmora.Components

// A typing indicator: the "ellipsis.bubble" symbol swinging between two tilts,
// sliding back and forth and fading, inside a rounded bubble.
Rectangle {
    id: root

    property bool start: false

    implicitWidth: Math.max(60, symbol.width) + 2 * 16 + 10
    implicitHeight: Math.max(20, symbol.height) + 10
    radius: 18
    color: Theme.bubbleBackground
    clip: true

    SymbolImage {
        id: symbol
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: root.start ? -10 : 20
        name: "ellipsis.bubble"
        size: 18
        color: Theme.textSecondary
        opacity: root.start ? 0.4 : 1.0
        rotation: root.start ? -4 : 4

        Behavior on anchors.horizontalCenterOffset { NumberAnimation { duration: 1000 } }
        Behavior on opacity { NumberAnimation { duration: 1000 } }
        Behavior on rotation { NumberAnimation { duration: 1000 } }
    }

    // Swing: every leg one second, then back.
    Timer {
        interval: 1000
        repeat: true
        running: root.visible
        triggeredOnStart: true
        onTriggered: root.start = !root.start
    }
}
