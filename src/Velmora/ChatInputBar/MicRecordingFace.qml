import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components as Kit
import Velmora.ChatInputBar

// The dictation control while recording: a pulsing stop square joined to the
// menu of methods. Made when a recording starts, not with every input bar.
DropdownMenu {
    id: recordingFace
    required property MicButtonModel model
    objectName: "micRecording"
    capsuleColor: Theme.primaryForegroundColor
    function openMethods() { methods.popup(chooser, 0, chooser.height + 4) }
    ComboToggleButton {
        objectName: "micStop"
        text: qsTr("Stop Recording")
        onClicked: recordingFace.model.stop()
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
            model: recordingFace.model.methods
            delegate: Kit.KitMenuItem {
                required property var modelData
                text: modelData.title
                subtitle: modelData.subtitle
                selected: modelData.current
                mark: modelData.mark
                Accessible.name: modelData.title
                onTriggered: recordingFace.model.switchMethod(modelData.method)
            }
            onObjectAdded: (index, object) => methods.insertItem(index + 1, object)
            onObjectRemoved: (index, object) => methods.removeItem(object)
        }
    }
}
