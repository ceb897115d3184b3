import QtQuick
import QtQuick.Controls
import Velmora.Theme

// The images attached to the message being written, each removable.
Row {
    id: root

    property var images: []
    signal removeRequested(string url)

    spacing: 10

    Repeater {
        model: root.images
        delegate: Item {
            required property string modelData
            width: 58
            height: 58
            Image {
                id: thumb
                anchors.fill: parent
                source: modelData
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                sourceSize: Qt.size(116, 116)
            }
            BusyIndicator {
                anchors.centerIn: parent
                width: 18
                height: 18
                running: thumb.status !== Image.Ready
                visible: running
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.width: 1
                border.color: Theme.controlBorderColor
            }
            Item {
                objectName: "removeImageButton"
                width: 40
                height: 40
                x: parent.width - 40 + 18
                y: -18
                Rectangle {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    radius: 10
                    color: Theme.primaryBackground
                }
                SymbolImage {
                    anchors.centerIn: parent
                    name: "multiply.circle.fill"
                    size: 18
                    color: Theme.textSecondary
                }
                TapHandler { onTapped: root.removeRequested(modelData) }
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Remove Image")
            }
        }
    }
}
