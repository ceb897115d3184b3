import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.ChatInputBar

// The dictation control while a recording is transcribed: a pulsing "Aa"
// badge that cancels. Made when a transcription starts.
AbstractButton {
    id: face
    required property MicButtonModel model
    objectName: "micTranscribing"
    Accessible.name: qsTr("Cancel Transcription")
    implicitWidth: 34
    implicitHeight: 26
    focusPolicy: Qt.TabFocus
    onClicked: face.model.cancel()
    background: Item {}
    contentItem: Item {
        Rectangle {
            anchors.centerIn: parent
            width: 26
            height: 26
            radius: 13
            color: Theme.primaryForegroundColor
        }
        Text {
            id: letters
            anchors.centerIn: parent
            text: "Aa"
            font: Theme.font(13, Font.Bold)
            color: Theme.revertPrimaryColor
            // Each time the badge shows, the letters pulse from full.
            SequentialAnimation on opacity {
                loops: Animation.Infinite
                running: letters.visible
                NumberAnimation { from: 1; to: 0; duration: 1000; easing.type: Easing.InOutQuad }
                NumberAnimation { from: 0; to: 1; duration: 1000; easing.type: Easing.InOutQuad }
            }
        }
    }
}
