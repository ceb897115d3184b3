import QtQuick
import Velmora.Theme
import Velmora.ProviderSettings

// The piece of a grouped card behind one row of a list: rounded at the top
// for the first row and at the bottom for the last, so that rows made one by
// one (a virtualised list) still read as one card.
Item {
    id: root

    property bool first: false
    property bool last: false
    readonly property real radius: 8

    clip: true

    Rectangle {
        x: 0
        y: root.first ? 0 : -root.radius - 2
        width: root.width
        height: root.height + (root.first ? 0 : root.radius + 2) + (root.last ? 0 : root.radius + 2)
        radius: root.radius
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }
}
