import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components as Kit
import Velmora.ChatInputBar

// The read-aloud control: a speaker while off; while on, a highlighted pair
// whose menu chooses the speech model and voice (a provider's speech model,
// a cloud voice, or the system voice).
Item {
    id: root

    property SpeakerButtonModel model: SpeakerButtonModel {}

    implicitWidth: root.model.speakingMode ? on.implicitWidth : off.implicitWidth
    implicitHeight: 26

    function openMenu() { menu.popup(chooser, 0, chooser.height + 4) }

    BottomBarPlainButton {
        id: off
        objectName: "speakerOff"
        visible: !root.model.speakingMode
        anchors.verticalCenter: parent.verticalCenter
        symbol: "speaker.wave.2"
        tint: Theme.primaryForegroundColor
        Accessible.name: qsTr("Speaker")
        onClicked: root.model.speakingMode = true
    }

    DropdownMenu {
        id: on
        objectName: "speakerOn"
        visible: root.model.speakingMode
        anchors.verticalCenter: parent.verticalCenter
        ComboToggleButton {
            text: qsTr("Disable speaker")
            onClicked: root.model.speakingMode = false
            SymbolImage { y: (26 - height) / 2; name: "speaker.wave.2.fill"; size: 16; color: Theme.accentColor }
        }
        ComboDropdownMenuLabel {
            id: chooser
            text: qsTr("Choose speaker model")
            onClicked: root.openMenu()
        }
    }

    Kit.KitMenu {
        id: menu
        objectName: "speakerMenu"
        Kit.KitMenuItem { header: true; text: qsTr("Speech Model") }
        Kit.KitMenuItem {
            objectName: "speakerSiri"
            text: root.model.systemVoiceTitle
            subtitle: qsTr("Low quality")
            selected: root.model.siriSelected
            onTriggered: root.model.chooseSiri()
        }
    }

    Instantiator {
        model: root.model.modelVoices
        delegate: Kit.KitMenu {
            id: submenu
            required property var modelData
            title: modelData.title
            marked: modelData.selected
            Instantiator {
                model: submenu.modelData.voices
                delegate: Kit.KitMenuItem {
                    required property var modelData
                    text: modelData.name
                    selected: modelData.selected
                    onTriggered: root.model.chooseModelVoice(submenu.modelData.providerId, submenu.modelData.model,
                                                             modelData.name)
                }
                onObjectAdded: (index, object) => submenu.insertItem(index, object)
                onObjectRemoved: (index, object) => submenu.removeItem(object)
            }
        }
        onObjectAdded: (index, object) => menu.insertMenu(index + 1, object)
        onObjectRemoved: (index, object) => menu.removeMenu(object)
    }

    // The cloud voices, only when the speech settings saved some.
    Kit.KitMenu {
        id: azure
        title: "Azure"
    }
    readonly property bool hasAzure: model.azureVoices.length > 0
    property bool azureShown: false
    onHasAzureChanged: {
        if (hasAzure && !azureShown)
            menu.insertMenu(menu.count - 1, azure);
        else if (!hasAzure && azureShown)
            menu.removeMenu(azure);
        azureShown = hasAzure;
    }
    Instantiator {
        model: root.model.azureVoices
        delegate: Kit.KitMenuItem {
            required property var modelData
            text: modelData.title
            selected: modelData.selected
            onTriggered: root.model.chooseAzureVoice(modelData.id)
        }
        onObjectAdded: (index, object) => azure.insertItem(index, object)
        onObjectRemoved: (index, object) => azure.removeItem(object)
    }
}
