import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Velmora.Theme

// A message the user wrote: its images, then its text in a bubble, right-
// aligned, with a delete button that shows while the pointer is over the row.
Item {
    id: root

    property string content
    // Image file URLs in order; an empty entry is an image that cannot be shown.
    property var imageURLs: []
    property bool deletable: true
    property int fontSize: 14

    signal deleteRequested()

    readonly property bool hovered: hover.hovered
    readonly property bool hasImages: imageURLs && imageURLs.length > 0

    implicitHeight: Math.max(stack.implicitHeight, deletable ? 30 : 0)

    HoverHandler { id: hover }

    Row {
        id: row
        anchors.right: parent.right
        spacing: 8
        layoutDirection: Qt.LeftToRight

        Item {
            id: deleteButton
            objectName: "userDeleteButton"
            visible: root.deletable
            width: 30
            height: 30
            anchors.bottom: stack.bottom
            opacity: root.hovered ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
            SymbolImage {
                anchors.centerIn: parent
                name: "trash"
                size: 16
                color: Theme.accentColor
            }
            TapHandler {
                enabled: root.deletable
                onTapped: root.deleteRequested()
            }
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Delete message")
        }

        Column {
            id: stack
            spacing: 8

            Repeater {
                model: root.hasImages ? root.imageURLs : []
                delegate: Item {
                    id: cell
                    required property string modelData
                    anchors.right: parent ? parent.right : undefined
                    width: image.status === Image.Ready ? image.paintedWidth : 260
                    height: 260

                    Image {
                        id: image
                        anchors.right: parent.right
                        height: 260
                        width: Math.min(520, root.width - 170)
                        source: cell.modelData
                        asynchronous: true
                        fillMode: Image.PreserveAspectFit
                        horizontalAlignment: Image.AlignRight
                        sourceSize.height: 260 * Screen.devicePixelRatio
                        visible: status === Image.Ready
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        running: image.status === Image.Loading
                        visible: running
                    }
                    Rectangle {
                        objectName: "imagePlaceholder"
                        anchors.fill: parent
                        radius: 8
                        color: Theme.tertiaryBGColor
                        visible: cell.modelData.length === 0 || image.status === Image.Error
                        SymbolImage {
                            anchors.centerIn: parent
                            name: "photo"
                            size: 28
                            color: Theme.textSecondary
                        }
                    }
                }
            }

            Item {
                id: bubble
                objectName: "userBubble"
                visible: root.content.length > 0
                anchors.right: parent.right
                readonly property real maxTextWidth: Math.max(80, root.width - 128 - 30 - 8 - 24)
                readonly property real verticalPadding: root.hasImages || root.content.indexOf("\n") >= 0 ? 10 : 6
                width: Math.min(text.implicitWidth, maxTextWidth) + 24
                height: text.height + 2 * verticalPadding

                // Purple at 10 % over white at 10 %, rounded on three corners;
                // the bottom-trailing corner is square.
                Shape {
                    anchors.fill: parent
                    ShapePath {
                        strokeWidth: -1
                        fillColor: Qt.rgba(0.737, 0.474, 0.737, 0.19)
                        startX: 16; startY: 0
                        PathLine { x: bubble.width - 16; y: 0 }
                        PathArc { x: bubble.width; y: 16; radiusX: 16; radiusY: 16 }
                        PathLine { x: bubble.width; y: bubble.height }
                        PathLine { x: 16; y: bubble.height }
                        PathArc { x: 0; y: bubble.height - 16; radiusX: 16; radiusY: 16 }
                        PathLine { x: 0; y: 16 }
                        PathArc { x: 16; y: 0; radiusX: 16; radiusY: 16 }
                    }
                }

                Text {
                    id: text
                    objectName: "userText"
                    x: 12
                    y: bubble.verticalPadding
                    width: Math.min(implicitWidth, bubble.maxTextWidth)
                    text: root.content
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 10
                    elide: Text.ElideRight
                    lineHeight: 1.0
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: root.fontSize
                }
            }
        }
    }
}
