import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.ChatScreen

// The conversation's settings menu: prompt, temperature, context messages,
// reading aloud, deleting every message, archiving.
Menu {
    id: root

    property alias conversationState: menuModel.conversationState
    readonly property ConversationMenuModel model: menuModel

    ConversationMenuModel { id: menuModel }

    MenuItem {
        objectName: "changePromptItem"
        text: qsTr("Change prompt")
        onTriggered: menuModel.changePrompt()
    }
    Menu {
        id: temperatureMenu
        title: qsTr("Temperature")
        Instantiator {
            model: menuModel.temperatureEntries
            delegate: MenuItem {
                required property var modelData
                text: modelData.label
                checkable: true
                checked: modelData.checked
                onTriggered: menuModel.chooseTemperature(modelData.value)
            }
            onObjectAdded: (index, object) => temperatureMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => temperatureMenu.removeItem(object)
        }
    }
    Menu {
        id: contextMenu
        title: qsTr("Context Messages")
        Instantiator {
            model: menuModel.contextEntries
            delegate: MenuItem {
                required property var modelData
                text: modelData.label
                checkable: true
                checked: modelData.checked
                onTriggered: menuModel.chooseContextCount(modelData.value)
            }
            // The last entry (100) stands apart.
            onObjectAdded: (index, object) => {
                if (index === menuModel.contextEntries.length - 1)
                    contextMenu.addItem(separatorComponent.createObject(null))
                contextMenu.addItem(object)
            }
            onObjectRemoved: (index, object) => contextMenu.removeItem(object)
        }
    }
    MenuSeparator {}
    MenuItem {
        objectName: "readAloudItem"
        text: qsTr("Read Aloud")
        checkable: true
        checked: menuModel.readAloud
        onToggled: menuModel.readAloud = checked
    }
    MenuSeparator {}
    Menu {
        title: qsTr("Delete Messages")
        MenuItem {
            objectName: "deleteAllItem"
            text: qsTr("All Messages")
            onTriggered: menuModel.deleteAllMessages()
        }
    }
    MenuItem {
        objectName: "archiveItem"
        visible: menuModel.hasConversation
        height: visible ? implicitHeight : 0
        text: menuModel.isArchived ? qsTr("Unarchive") : qsTr("Archive")
        onTriggered: menuModel.toggleArchived()
    }

    Component {
        id: separatorComponent
        MenuSeparator {}
    }
}
