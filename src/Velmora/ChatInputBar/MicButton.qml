import QtQuick
import Velmora.Sheets
import Velmora.Theme
import Velmora.ChatInputBar

// The dictation control: a microphone while idle; while recording a pulsing
// stop square joined to the menu of methods; while a recording is transcribed
// a pulsing "Aa" badge that cancels.
Item {
    id: root

    required property MicButtonModel model

    implicitWidth: face.implicitWidth
    implicitHeight: 26

    // Opens the method menu of the recording face.
    function openMethods() {
        if (face.item && face.item.openMethods)
            face.item.openMethods()
    }

    // The recording and transcribing faces by URL: as types named here they
    // would be compiled with every input bar, before the window's first frame.
    // The state and its function are the button's own: a loader with them
    // would be a type of its own, which the first frame pays for.
    readonly property int faceState: model.state
    onFaceStateChanged: showFace()
    Component.onCompleted: showFace()
    function showFace() {
        if (faceState === MicButtonModel.Recording)
            face.setSource("MicRecordingFace.qml", { model: root.model })
        else if (faceState === MicButtonModel.Transcribing)
            face.setSource("MicTranscribingFace.qml", { model: root.model })
        else
            face.sourceComponent = idle
    }
    Loader {
        id: face
        anchors.verticalCenter: parent.verticalCenter
    }

    Component {
        id: idle
        BottomBarPlainButton {
            objectName: "micStart"
            symbol: "mic"
            tint: Theme.primaryForegroundColor
            Accessible.name: qsTr("Start Recording")
            onClicked: root.model.start()
        }
    }

    AlertOnDemand {
        alertName: "micErrorAlert"
        title: root.model.errorMessage
        shown: root.model.showErrorAlert
        onClosed: if (root.model.showErrorAlert) root.model.dismissError()
    }
    AlertOnDemand {
        alertName: "micPermissionAlert"
        title: qsTr("\"Velmora\" would like to access your microphone")
        message: qsTr("Please allow microphone access in your system's sound and privacy settings.")
        shown: root.model.showMicrophoneAlert
        onClosed: if (root.model.showMicrophoneAlert) root.model.dismissMicrophoneAlert()
    }
}
