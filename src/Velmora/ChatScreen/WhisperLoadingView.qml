import QtQuick

// Seven dots on a ring with one gap, turning clockwise once every 1.5 s.
Item {
    id: root

    property real ringRadius: 9
    property real dotRadius: 1.5
    property color color: "white"

    width: 2 * ringRadius
    height: 2 * ringRadius

    Item {
        id: ring
        anchors.fill: parent
        Repeater {
            model: 8
            delegate: Rectangle {
                required property int index
                width: 2 * root.dotRadius
                height: width
                radius: root.dotRadius
                color: index === 0 ? "transparent" : root.color
                readonly property real angle: index * Math.PI / 4
                x: root.ringRadius + (root.ringRadius - root.dotRadius) * Math.cos(angle) - root.dotRadius
                y: root.ringRadius + (root.ringRadius - root.dotRadius) * Math.sin(angle) - root.dotRadius
            }
        }
        RotationAnimation on rotation {
            from: 0
            to: 360
            duration: 1500
            loops: Animation.Infinite
            running: root.visible
        }
    }
}
