import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.VoiceInput

// The help that "Open Settings" opens, sent for the microphone.
Rectangle {
    implicitWidth: layout.implicitWidth + 64
    implicitHeight: layout.implicitHeight + 64
    color: Theme.secondaryBackground

    ColumnLayout {
        id: layout
        x: 32
        y: 32
        PageSection {
            title: "Sent for the microphone"
            VoiceInputHelpView {
                implicitWidth: 480
                section: "microphone"
            }
        }
    }
}
