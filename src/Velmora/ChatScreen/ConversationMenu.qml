import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components
import Velmora.ChatScreen

// The conversation's settings menu: prompt, temperature (its thermometer
// follows the temperature), context messages, reading aloud, deleting every
// message, archiving; each row with its symbol, the submenus read out with
// their current values.
KitMenu {
    id: root

    property alias conversationState: menuModel.conversationState
    readonly property ConversationMenuModel model: menuModel

    // What assistive technologies call the menu (a menu is no Item: its
    // title names it).
    title: qsTr("More")

    ConversationMenuModel { id: menuModel }

    KitMenuItem {
        objectName: "changePromptItem"
        text: qsTr("Change prompt")
        reserveSymbol: true
        onTriggered: menuModel.changePrompt()
    }
    KitMenu {
        id: temperatureMenu
        objectName: "temperatureMenu"
        title: qsTr("Temperature")
        symbol: menuModel.temperatureSymbol
        accessibleName: menuModel.temperatureAccessibilityLabel
        Instantiator {
            model: menuModel.temperatureEntries
            delegate: KitMenuItem {
                required property var modelData
                text: modelData.label
                selected: modelData.checked
                onTriggered: menuModel.chooseTemperature(modelData.value)
            }
            onObjectAdded: (index, object) => temperatureMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => temperatureMenu.removeItem(object)
        }
    }
    KitMenu {
        id: contextMenu
        objectName: "contextMessagesMenu"
        title: qsTr("Context Messages")
        symbol: "clock.arrow.circlepath"
        accessibleName: menuModel.contextAccessibilityLabel
        // The last entry (100) stands apart, below this one separator. The
        // entries are made again whenever the counts change; the separator
        // is not.
        KitMenuSeparator { objectName: "contextSeparator" }
        Instantiator {
            model: menuModel.contextEntries
            delegate: KitMenuItem {
                required property var modelData
                text: modelData.label
                selected: modelData.checked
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
    KitMenuSeparator {}
    KitMenuItem {
        objectName: "readAloudItem"
        text: qsTr("Read Aloud")
        symbol: "speaker.wave.2"
        checkable: true
        checked: menuModel.readAloud
        onToggled: menuModel.readAloud = checked
    }
    KitMenuSeparator {}
    KitMenu {
        objectName: "deleteMessagesMenu"
        title: qsTr("Delete Messages")
        symbol: "trash"
        KitMenuItem {
            objectName: "deleteAllItem"
            text: qsTr("All Messages")
            symbol: "trash"
            destructive: true
            onTriggered: menuModel.deleteAllMessages()
        }
    }
    KitMenuItem {
        objectName: "archiveItem"
        visible: menuModel.hasConversation
        height: visible ? implicitHeight : 0
        text: menuModel.isArchived ? qsTr("Unarchive") : qsTr("Archive")
        symbol: menuModel.isArchived ? "tray" : "archivebox"
        onTriggered: menuModel.toggleArchived()
    }
}
