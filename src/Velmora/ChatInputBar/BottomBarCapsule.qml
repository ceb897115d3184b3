import QtQuick
import Velmora.Theme

// The capsule behind a control of the input bar: outlined while idle (the
// secondary colour at 0.1, stroked at 0.1 over that fill, so the rim reads a
// little darker than the inside), filled with a light accent tint while active.
Rectangle {
    property bool filled: false

    radius: height / 2
    color: filled ? Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.12)
                  : Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.1)

    Rectangle {
        objectName: "capsuleStroke"
        anchors.fill: parent
        visible: !parent.filled
        radius: parent.radius
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.1)
    }
}
