import QtQuick
import Velmora.Theme

// The outlined capsule behind the result window's text buttons: a light fill
// in the secondary colour with a rim of the same, dimmed while pressed.
Rectangle {
    property bool isPressed: false
    property color stroke: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.1)
    property color fill: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.1)

    implicitHeight: 26
    radius: height / 2
    color: fill
    border.width: 1
    border.color: stroke
    opacity: isPressed ? 0.3 : 1
}
