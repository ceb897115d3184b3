import QtQuick
import Velmora.Theme
import Velmora.Playgrounds

// The list anchored at its bottom, with Add and Grow.
Rectangle {
    implicitWidth: 480
    implicitHeight: 560
    color: Theme.windowBackground
    DefaultScrollAnchorMockup { anchors.fill: parent }
}
