import QtQuick
import Velmora.Theme
import Velmora.Components

// The label of one tab: an icon above the title. The icon is the image of
// that name among the application's images (at its own size), else the icon
// catalogue's drawing of that name, tinted like the title; a name neither
// knows shows no icon.
Column {
    id: root

    property string label
    property string asset
    property color color: Theme.textPrimary

    readonly property string imageSource: ModelBadges.imageSource(root.asset)

    spacing: 2

    Image {
        anchors.horizontalCenter: parent.horizontalCenter
        source: root.imageSource
        visible: root.imageSource.length > 0 && status === Image.Ready
    }
    SymbolImage {
        objectName: "tabSymbol"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.imageSource.length === 0 && root.asset.length > 0 && ModelBadges.isSymbolAvailable(root.asset)
        name: visible ? root.asset : ""
        size: 22
        color: root.color
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.label
        textFormat: Text.PlainText
        font: Theme.footnote
        color: root.color
    }
}
