import QtQuick
import Velmora.Theme

// A filled circle (the smaller side of its space) that pulses between full
// and one-tenth opacity for as long as it is shown: the loading dot of a
// reply still in progress.
Item {
    id: root

    property color color: Theme.accentColor

    implicitWidth: 12
    implicitHeight: 12

    Rectangle {
        objectName: "dot"
        anchors.centerIn: parent
        width: Math.min(root.width, root.height)
        height: width
        radius: width / 2
        color: root.color

        SequentialAnimation on opacity {
            running: root.visible
            loops: Animation.Infinite
            NumberAnimation { from: 1.0; to: 0.1; duration: 350; easing.type: Easing.InOutQuad }
            NumberAnimation { from: 0.1; to: 1.0; duration: 350; easing.type: Easing.InOutQuad }
        }
    }
}
