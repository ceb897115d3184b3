import QtQuick
import QtQuick.Controls
import Velmora.Theme

// The images attached to the next message: a 58-point thumbnail each, with a
// button that takes it off the list (the file stays).
Row {
    id: root

    property var images: []
    signal removeRequested(url image)

    spacing: 10

    Repeater {
        model: root.images
        Item {
            id: tile
            required property url modelData
            width: 58
            height: 58

            Rectangle {
                anchors.fill: parent
                radius: 8
                color: Theme.fillTertiary
                clip: true
                Image {
                    anchors.fill: parent
                    source: tile.modelData
                    sourceSize: Qt.size(116, 116)
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.width: 1
                border.color: Theme.controlBorderColor
            }
            AbstractButton {
                objectName: "removeImage"
                width: 20
                height: 20
                x: parent.width - width + 5
                y: -5
                focusPolicy: Qt.NoFocus
                Accessible.name: qsTr("Remove Image")
                onClicked: root.removeRequested(tile.modelData)
                background: Item {}
                contentItem: Item {
                    Rectangle { anchors.centerIn: parent; width: 14; height: 14; radius: 7; color: Theme.primaryBackground }
                    SymbolImage { anchors.centerIn: parent; name: "multiply.circle.fill"; size: 18; color: Theme.textSecondary }
                }
            }
        }
    }
}
