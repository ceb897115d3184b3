import QtQuick
import Velmora.Theme
import Velmora.Components

// The label of one tab: an icon from the application's images (at its own
// size) above the title. An image the application lacks shows no icon.
Column {
    id: root

    property string label
    property string asset
    property color color: Theme.textPrimary

    spacing: 2

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        source: ModelBadges.imageSource(root.asset)
        visible: status === Image.Ready
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.label
        font: Theme.footnote
        color: root.color
    }
}
