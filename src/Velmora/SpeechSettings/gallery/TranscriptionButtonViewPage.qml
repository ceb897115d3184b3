import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Components.Gallery
import Velmora.SpeechSettings

// The record-and-transcribe button in its three states, with a label that
// shows a symbol and a word for each.
Rectangle {
    implicitWidth: layout.implicitWidth + 64
    implicitHeight: layout.implicitHeight + 64
    color: Theme.textBackground

    component StateLabel: Rectangle {
        id: pill
        property int transState: TranscriptionButtonView.Idle
        readonly property bool recording: transState === TranscriptionButtonView.Recording
        implicitWidth: row.implicitWidth + 24
        implicitHeight: 32
        radius: height / 2
        color: recording ? Theme.accentColor : Theme.controlBackground
        border.width: recording ? 0 : 1
        border.color: Theme.separator
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                visible: pill.transState !== TranscriptionButtonView.Transcripting
                name: pill.recording ? "stop.fill" : "mic.fill"
                size: 14
                color: pill.recording ? "#ffffff" : Theme.textPrimary
            }
            StrokeProgress {
                anchors.verticalCenter: parent.verticalCenter
                visible: pill.transState === TranscriptionButtonView.Transcripting
                strokeWidth: 1.5
                padding: 0
                progressColor: Theme.textSecondary
                strokeColor: Theme.textSecondary
                Item { implicitWidth: 12; implicitHeight: 12 }
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: pill.transState === TranscriptionButtonView.Idle ? "Record"
                    : pill.recording ? "Stop" : "Transcribing"
                font: Theme.body
                color: pill.recording ? "#ffffff" : Theme.textPrimary
            }
        }
    }

    RowLayout {
        id: layout
        x: 32
        y: 32
        spacing: 32

        PageSection {
            title: "Idle"
            TranscriptionButtonView {
                transState: TranscriptionButtonView.Idle
                label: Component { StateLabel {} }
            }
        }
        PageSection {
            title: "Recording"
            TranscriptionButtonView {
                transState: TranscriptionButtonView.Recording
                label: Component { StateLabel {} }
            }
        }
        PageSection {
            title: "Transcribing"
            TranscriptionButtonView {
                transState: TranscriptionButtonView.Transcripting
                label: Component { StateLabel {} }
            }
        }
    }
}
