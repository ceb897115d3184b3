import QtQuick
import QtQuick.Templates as T

// A record-and-transcribe button whose whole label is drawn by its owner from
// the transcription state. The button only shows the state: what a press does,
// when the state changes and when update() is sent is up to the screen that
// places it (clicked() is there to hear presses).
T.Button {
    id: control

    enum TransState { Idle, Recording, Transcripting }

    property int transState: TranscriptionButtonView.Idle
    // The label for a state: a component with a `transState` property, which
    // the button keeps equal to its own.
    property Component label

    // A text the owner's recognition produced.
    signal update(string text)

    padding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Accessible.role: Accessible.Button
    // The owner draws the label; the name says what the state offers.
    Accessible.name: transState === TranscriptionButtonView.Recording ? qsTr("Stop Recording")
                   : transState === TranscriptionButtonView.Transcripting ? qsTr("Transcribing")
                   : qsTr("Start Recording")

    HoverHandler { cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }

    contentItem: Loader {
        sourceComponent: control.label
        onLoaded: {
            if (item.transState !== undefined)
                item.transState = Qt.binding(() => control.transState)
        }
    }
    background: null
}
