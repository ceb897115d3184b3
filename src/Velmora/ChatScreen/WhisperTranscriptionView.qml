import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Velmora.Theme
import Velmora.Components
import Velmora.ChatScreen

// A recorded voice message while it is transcribed: a right-aligned bubble
// with a turning ring, or after a failure the failure text and Retry in its
// context menu (a long press retries too, as the text says).
Item {
    id: root

    required property WhisperLoadingMessage loadingMessage
    property int fontSize: 14

    // The ring, its padding and the spacing before the text.
    readonly property real ringSpace: ring.visible ? ring.width + 4 + 8 : 0
    implicitHeight: bubble.height
    implicitWidth: 20 + ringSpace + status.implicitWidth

    Item {
        id: bubble
        objectName: "transcriptionBubble"
        anchors.right: parent.right
        // As wide as the longest line once the text wraps.
        width: 20 + root.ringSpace + Math.min(status.width, Math.ceil(status.contentWidth))
        height: Math.max(status.height, ring.visible ? ring.height : 0) + 12

        // The accent from 90 % at the top-leading corner to full at the bottom-trailing one.
        Shape {
            id: outline
            readonly property real r: Math.min(18, bubble.height / 2)
            anchors.fill: parent
            ShapePath {
                strokeWidth: -1
                fillGradient: LinearGradient {
                    x1: 0; y1: 0
                    x2: bubble.width; y2: bubble.height
                    GradientStop { position: 0; color: Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.9) }
                    GradientStop { position: 1; color: Theme.accentColor }
                }
                startX: outline.r; startY: 0
                PathLine { x: bubble.width - outline.r; y: 0 }
                PathArc { x: bubble.width; y: outline.r; radiusX: outline.r; radiusY: outline.r }
                PathLine { x: bubble.width; y: bubble.height - outline.r }
                PathArc { x: bubble.width - outline.r; y: bubble.height; radiusX: outline.r; radiusY: outline.r }
                PathLine { x: outline.r; y: bubble.height }
                PathArc { x: 0; y: bubble.height - outline.r; radiusX: outline.r; radiusY: outline.r }
                PathLine { x: 0; y: outline.r }
                PathArc { x: outline.r; y: 0; radiusX: outline.r; radiusY: outline.r }
            }
        }

        WhisperLoadingView {
            id: ring
            objectName: "transcriptionRing"
            visible: !root.loadingMessage.hasOccurredError
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            ringRadius: 9
            dotRadius: 1.5
            color: "white"
        }
        TextEdit {
            id: status
            objectName: "transcriptionStatus"
            x: 10 + root.ringSpace
            y: (bubble.height - height) / 2
            width: Math.min(implicitWidth, Math.max(40, root.width - 20 - root.ringSpace))
            text: root.loadingMessage.statusText
            color: "white"
            selectionColor: Qt.rgba(1, 1, 1, 0.35)
            selectedTextColor: "white"
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: root.fontSize
        }

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: if (root.loadingMessage.canRetry) menu.popup()
        }
        TapHandler {
            onLongPressed: root.loadingMessage.retry()
        }
        KitMenu {
            id: menu
            KitMenuItem {
                objectName: "retryItem"
                text: qsTr("Retry")
                symbol: "gobackward"
                onTriggered: root.loadingMessage.retry()
            }
        }
    }
}
