import QtQuick
import QtQuick.Shapes

// A thin ring filled clockwise from 12 o'clock by `progress` (0 to 1; not a
// number draws the empty ring).
Item {
    id: root

    property real progress: 0
    property color color: "gray"
    property real lineWidth: 2

    readonly property real fraction: isNaN(progress) ? 0 : Math.max(0, Math.min(1, progress))

    implicitWidth: 16
    implicitHeight: 16

    Shape {
        anchors.fill: parent
        ShapePath {
            fillColor: "transparent"
            strokeColor: root.color
            strokeWidth: root.lineWidth
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.width / 2
                centerY: root.height / 2
                radiusX: root.width / 2 - root.lineWidth
                radiusY: root.height / 2 - root.lineWidth
                startAngle: 0
                sweepAngle: 360
            }
        }
    }
    Shape {
        anchors.fill: parent
        opacity: 1
        ShapePath {
            fillColor: "transparent"
            strokeColor: Qt.darker(root.color, 1.4)
            strokeWidth: root.lineWidth
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.width / 2
                centerY: root.height / 2
                radiusX: root.width / 2 - root.lineWidth
                radiusY: root.height / 2 - root.lineWidth
                startAngle: -90
                sweepAngle: 360 * root.fraction
            }
        }
    }
}
