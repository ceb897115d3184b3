import QtQuick
import QtQuick.Shapes

// A rounded rectangle filled with a linear gradient from its top-leading to
// its bottom-trailing corner.
Shape {
    id: root

    property color color1: "#8E5CF7"
    property color color2: "#5B7CFA"
    property real radius: 0
    // Square bottom corners (a banner at the top of a rounded card).
    property bool squareBottom: false
    readonly property real r: Math.min(radius, width / 2, height / 2)
    readonly property real rb: squareBottom ? 0 : r

    antialiasing: true

    ShapePath {
        strokeColor: "transparent"
        strokeWidth: 0
        fillGradient: LinearGradient {
            x1: 0; y1: 0
            x2: root.width; y2: root.height
            GradientStop { position: 0; color: root.color1 }
            GradientStop { position: 1; color: root.color2 }
        }
        startX: root.r; startY: 0
        PathLine { x: root.width - root.r; y: 0 }
        PathArc { x: root.width; y: root.r; radiusX: root.r; radiusY: root.r }
        PathLine { x: root.width; y: root.height - root.rb }
        PathArc { x: root.width - root.rb; y: root.height; radiusX: root.rb; radiusY: root.rb }
        PathLine { x: root.rb; y: root.height }
        PathArc { x: 0; y: root.height - root.rb; radiusX: root.rb; radiusY: root.rb }
        PathLine { x: 0; y: root.r }
        PathArc { x: root.r; y: 0; radiusX: root.r; radiusY: root.r }
    }
}
