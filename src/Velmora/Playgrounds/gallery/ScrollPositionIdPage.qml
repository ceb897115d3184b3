import QtQuick
import Velmora.Theme
import Velmora.Playgrounds

// The id of the card at the scroll position, live.
Rectangle {
    implicitWidth: 480
    implicitHeight: 560
    color: Theme.windowBackground
    ScrollPositionIdPlayground { anchors.fill: parent }
}
