import QtQuick
import Velmora.Theme

// A card of the scroll playgrounds: a rounded rectangle in the colour of its
// hue, "Item <id>" and "Height: <height>" on it in white.
Rectangle {
    id: card

    property int itemId
    property real itemHeight: 100
    property real hue: 0

    height: itemHeight
    radius: 12
    color: Qt.hsva(hue, 0.6, 0.9, 1)

    Column {
        anchors.centerIn: parent
        spacing: 4
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Item " + card.itemId
            textFormat: Text.PlainText
            font: Theme.font(Theme.title.pixelSize, Font.Bold)
            color: "#ffffff"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Height: " + Math.trunc(card.itemHeight)
            textFormat: Text.PlainText
            font: Theme.caption
            color: Qt.alpha("#ffffff", 0.75)
        }
    }
}
