import QtQuick
import QtQuick.Controls
import Velmora.Sheets
import Velmora.Theme
import Velmora.Components as Kit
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

    Loader {
        id: face
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: root.model.state === MicButtonModel.Recording ? recording
                       : root.model.state === MicButtonModel.Transcribing ? transcribing : idle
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

    Component {
        id: recording
        DropdownMenu {
            id: recordingFace
            objectName: "micRecording"
            capsuleColor: Theme.primaryForegroundColor
            function openMethods() { methods.popup(chooser, 0, chooser.height + 4) }
            ComboToggleButton {
                objectName: "micStop"
                text: qsTr("Stop Recording")
                onClicked: root.model.stop()
                AnimatableMicIcon { y: (26 - height) / 2 }
            }
            ComboDropdownMenuLabel {
                id: chooser
                objectName: "micMethods"
                text: qsTr("Choose model")
                tint: Theme.revertPrimaryColor
                onClicked: recordingFace.openMethods()
                Kit.KitMenu {
                    id: methods
                    objectName: "micMethodMenu"
                    Kit.KitMenuItem { header: true; text: qsTr("Speech recognition model") }
                }
                Instantiator {
                    model: root.model.methods
                    delegate: Kit.KitMenuItem {
                        required property var modelData
                        text: modelData.title
                        subtitle: modelData.subtitle
                        selected: modelData.current
                        mark: modelData.mark
                        Accessible.name: modelData.title
                        onTriggered: root.model.switchMethod(modelData.method)
                    }
                    onObjectAdded: (index, object) => methods.insertItem(index + 1, object)
                    onObjectRemoved: (index, object) => methods.removeItem(object)
                }
            }
        }
    }

    Component {
        id: transcribing
        AbstractButton {
            objectName: "micTranscribing"
            Accessible.name: qsTr("Cancel Transcription")
            implicitWidth: 34
            implicitHeight: 26
            focusPolicy: Qt.TabFocus
            onClicked: root.model.cancel()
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
    }

    OnDemand {
        wanted: root.model.showErrorAlert
        sourceComponent: AlertDialog {
            objectName: "micErrorAlert"
            title: root.model.errorMessage
            shown: root.model.showErrorAlert
            onClosed: if (root.model.showErrorAlert) root.model.dismissError()
        }
    }
    OnDemand {
        wanted: root.model.showMicrophoneAlert
        sourceComponent: AlertDialog {
            objectName: "micPermissionAlert"
            title: qsTr("\"Velmora\" would like to access your microphone")
            message: qsTr("Please allow microphone access in your system's sound and privacy settings.")
            shown: root.model.showMicrophoneAlert
            onClosed: if (root.model.showMicrophoneAlert) root.model.dismissMicrophoneAlert()
        }
    }
}
