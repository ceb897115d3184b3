import QtQuick
import Velmora.Theme
import Velmora.Components

// A toolbar avatar: a model's icon, 30 by 30, with a circle outlined over it
// in the text colour (the icon itself is not cut to the circle).
Item {
    implicitWidth: 30
    implicitHeight: 30
    width: 30
    height: 30

    ModelIconView { anchors.fill: parent; model: "claude-sonnet-4-5" }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 1
        border.color: Theme.textPrimary
    }
}
