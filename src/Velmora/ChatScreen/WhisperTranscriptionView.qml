import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.ChatScreen

// A recorded voice message while it is transcribed: a right-aligned bubble
// with a turning ring, or after a failure the failure text and Retry in its
// context menu.
Item {
    id: root

    required property WhisperLoadingMessage loadingMessage
    property int fontSize: 14

    implicitHeight: bubble.height
    implicitWidth: bubble.width

    Rectangle {
        id: bubble
        objectName: "transcriptionBubble"
        anchors.right: parent.right
        width: row.implicitWidth + 20
        height: row.implicitHeight + 12
        radius: 18
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.9) }
            GradientStop { position: 1; color: Theme.accentColor }
        }

        Row {
            id: row
            x: 10
            y: 6
            spacing: 6
            WhisperLoadingView {
                objectName: "transcriptionRing"
                visible: !root.loadingMessage.hasOccurredError
                anchors.verticalCenter: parent.verticalCenter
                ringRadius: 9
                dotRadius: 1.5
                color: "white"
            }
            Text {
                objectName: "transcriptionStatus"
                anchors.verticalCenter: parent.verticalCenter
                text: root.loadingMessage.statusText
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: root.fontSize
                lineHeight: 1.2
            }
        }

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: if (root.loadingMessage.canRetry) menu.popup()
        }
        TapHandler {
            onLongPressed: root.loadingMessage.retry()
        }
        Menu {
            id: menu
            MenuItem {
                text: qsTr("Retry")
                onTriggered: root.loadingMessage.retry()
            }
        }
    }
}
