import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ChatScreen
import Velmora.ChatScreen.Gallery

// Recorded voice messages in a chat while they are transcribed: one still
// turning, one whose transcription failed (Retry in its context menu), and
// both in a narrow column where the failure text wraps.
Rectangle {
    implicitWidth: 640
    implicitHeight: 260
    color: Theme.chatsBackground

    RowLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 24

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 20
            WhisperTranscriptionView {
                Layout.fillWidth: true
                loadingMessage: ChatSample.newVoiceMessage(false)
            }
            WhisperTranscriptionView {
                Layout.fillWidth: true
                loadingMessage: ChatSample.newVoiceMessage(true)
            }
        }

        ColumnLayout {
            Layout.preferredWidth: 200
            Layout.alignment: Qt.AlignTop
            spacing: 20
            WhisperTranscriptionView {
                Layout.fillWidth: true
                loadingMessage: ChatSample.newVoiceMessage(false)
                fontSize: 16
            }
            WhisperTranscriptionView {
                Layout.fillWidth: true
                loadingMessage: ChatSample.newVoiceMessage(true)
                fontSize: 16
            }
        }
    }
}
