import QtQuick
import Velmora.Theme
import Velmora.MCPSettings.Gallery

// The voice styles: two identical rows, each followed by a divider.
Rectangle {
    implicitWidth: 420
    implicitHeight: 220
    color: Theme.windowBackground
    VoicesScreen { anchors.fill: parent }
}
