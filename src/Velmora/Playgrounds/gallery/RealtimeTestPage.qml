import QtQuick
import Velmora.Theme
import Velmora.Playgrounds

// The realtime test placeholder.
Rectangle {
    implicitWidth: 320
    implicitHeight: 120
    color: Theme.windowBackground
    RealtimeTestScreen { anchors.fill: parent }
}
