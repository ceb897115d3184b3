import QtQuick
import Velmora.Theme
import Velmora.Playgrounds

// Every part of the scroll position, and buttons that move it.
Rectangle {
    implicitWidth: 480
    implicitHeight: 620
    color: Theme.windowBackground
    ScrollPositionPlayground { anchors.fill: parent }
}
