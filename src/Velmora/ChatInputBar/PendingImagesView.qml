import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components

// The images attached to the next message: a 58-point thumbnail each (a
// spinner while it loads, and for good when the file is no image), with a
// button straddling its top-trailing corner that takes it off the list (the
// file stays). The button answers anywhere in its 40 by 40 frame.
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

            RoundedImage {
                id: image
                objectName: "pendingThumbnail"
                anchors.fill: parent
                source: tile.modelData
                sourceSize: Qt.size(58, 58)
                fillMode: RoundedImage.Crop
                radius: 8
            }
            BusyIndicator {
                objectName: "thumbnailSpinner"
                anchors.centerIn: parent
                width: 20
                height: 20
                running: image.status !== RoundedImage.Ready
                visible: running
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
                width: 40
                height: 40
                // Its top-trailing corner on the tile's, then 18 right and 18 up.
                x: tile.width - width + 18
                y: -18
                focusPolicy: Qt.TabFocus
                Accessible.name: qsTr("Remove Image")
                onClicked: root.removeRequested(tile.modelData)
                background: Item {}
                contentItem: Item {
                    Rectangle {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        radius: 11
                        color: Theme.primaryBackground
                    }
                    SymbolImage {
                        anchors.centerIn: parent
                        name: "multiply.circle.fill"
                        size: 20
                        color: Theme.textSecondary
                    }
                }
            }
        }
    }
}
