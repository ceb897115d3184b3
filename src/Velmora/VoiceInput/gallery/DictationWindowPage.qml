import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.VoiceInput
import Velmora.VoiceInput.Gallery

// The dictation window in each phase: recording (with and before levels),
// uploading, transcribing with text (short and long), failures with their
// alert (with a recording to retry, and the missing permission), and a final
// text held in the window (not written; pasted or typed and not checked;
// written and not confirmed).
Rectangle {
    implicitWidth: layout.implicitWidth + 64
    implicitHeight: layout.implicitHeight + 64
    color: Theme.secondaryBackground

    GridLayout {
        id: layout
        x: 32
        y: 32
        columns: 3
        columnSpacing: 40
        rowSpacing: 28

        Repeater {
            model: [["Recording", "recording", false], ["Recording, no levels yet", "silent", false],
                    ["Uploading", "uploading", false], ["Transcribing", "transcripting", false],
                    ["Transcribing a long text", "longText", false], ["Failed", "error", true],
                    ["Failed, with a recording", "errorWithRecording", true],
                    ["Accessibility missing", "accessibility", true],
                    ["Text not written into the field", "notLanded", false],
                    ["Pasted, not checked", "unchecked", false],
                    ["Typed, not checked", "typedUnchecked", false],
                    ["Written, not confirmed", "unconfirmed", false]]
            PageSection {
                required property var modelData
                title: modelData[0]
                VoiceInputWindowView {
                    dictation: VoiceInputGallery.dictation(modelData[1])
                    alertShown: modelData[2]
                }
            }
        }
    }
}
