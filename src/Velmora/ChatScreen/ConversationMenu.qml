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
        objectName: "contextMessagesMenu"
        title: qsTr("Context Messages")
        // The last entry (100) stands apart, below this one separator. The
        // entries are made again whenever the counts change; the separator
        // is not.
        MenuSeparator { objectName: "contextSeparator" }
        Instantiator {
            model: menuModel.contextEntries
            delegate: MenuItem {
                required property var modelData
                text: modelData.label
                checkable: true
                checked: modelData.checked
                onTriggered: menuModel.chooseContextCount(modelData.value)
            }
            // Before the separator, except the last entry, which goes after it.
            onObjectAdded: (index, object) => {
                const last = index === menuModel.contextEntries.length - 1
                contextMenu.insertItem(last ? index + 1 : index, object)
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
}
