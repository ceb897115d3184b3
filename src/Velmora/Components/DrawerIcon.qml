import QtQuick
import Velmora.Theme
import Velmora.Components

// The drawer icon: a long rounded bar above a shorter one, both starting at
// the same left edge, drawn to any size.
Item {
    id: root

    property real barThicknessRatio: 0.12
    property real longBarInsetRatio: 0.1
    property real shortBarInsetRatio: 0.32
    property real barCornerRadius: 2
    property color color: Theme.textPrimary
    readonly property var bars: KitGeometry.drawerBars(Qt.rect(0, 0, width, height), barThicknessRatio,
                                                       longBarInsetRatio, shortBarInsetRatio, barCornerRadius)

    implicitWidth: 30
    implicitHeight: 30

    Rectangle {
        objectName: "longBar"
        x: root.bars.longBar.x; y: root.bars.longBar.y
        width: root.bars.longBar.width; height: root.bars.longBar.height
        radius: root.bars.cornerRadius
        color: root.color
        antialiasing: true
    }
    Rectangle {
        objectName: "shortBar"
        x: root.bars.shortBar.x; y: root.bars.shortBar.y
        width: root.bars.shortBar.width; height: root.bars.shortBar.height
        radius: root.bars.cornerRadius
        color: root.color
        antialiasing: true
    }
}
