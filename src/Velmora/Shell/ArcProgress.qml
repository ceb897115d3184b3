import QtQuick
import QtQuick.Shapes

// A fraction as a small pie chart: a wedge filled clockwise from 12 o'clock
// (`progress` 0 or not a number is none, 1 the full disc), 3 points inside the view's edge,
// within a 1 point circle 1 point inside the edge; both in `color`, which the
// caller gives. The value is drawn as it is: a change draws the new wedge at
// once, without sweeping through the angles between.
Item {
    id: root

    property real progress: 0
    property color color: "gray"

    implicitWidth: 20
    implicitHeight: 20

    readonly property real side: Math.min(width, height)

    Shape {
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            fillColor: "transparent"
            strokeColor: root.color
            strokeWidth: 1
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: root.width / 2
                centerY: root.height / 2
                radiusX: root.side / 2 - 1
                radiusY: radiusX
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            fillColor: root.color
            strokeColor: "transparent"
            strokeWidth: -1
            // From the centre along the arc: filling closes the path back to
            // the centre, which makes the wedge.
            startX: root.width / 2
            startY: root.height / 2
            PathAngleArc {
                moveToStart: false
                centerX: root.width / 2
                centerY: root.height / 2
                radiusX: Math.max(0, root.side / 2 - 3)
                radiusY: radiusX
                startAngle: -90
                sweepAngle: isNaN(root.progress) ? 0 : 360 * root.progress
            }
        }
    }
}
