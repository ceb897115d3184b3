import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components
import Velmora.AutoCompletion

// Sends the window's input as a prompt, within the saved conversation chosen
// in its menu (its system prompt and temperature) or plainly.
AutocompletionSplitButton {
    id: root

    property AutoCompletionFloatWindow window
    // The chosen conversation: {id, title}, or null.
    property var selectedConversation: null
    readonly property string actionId: window ? window.promptIdFor(selectedConversation ? selectedConversation.id : "") : ""

    objectName: "promptButton"
    text: selectedConversation ? selectedConversation.title : qsTr("Generate")
    mainWidth: 58
    selfGenerating: window && window.generating && window.isSelfGenerating(actionId)
    otherGenerating: window && window.generating && window.isOtherGenerating(actionId)
    onStart: window.prompt(selectedConversation ? selectedConversation.id : "")
    onStop: window.stop()
    onOpenMenu: anchor => conversations.popup(anchor, 0, anchor.height + 6)

    menu: KitMenu {
        id: conversations
        objectName: "conversationMenu"
        Repeater {
            model: root.window ? root.window.promptConversations : []
            KitMenuItem {
                required property var modelData
                text: modelData.title
                checkable: true
                checked: root.selectedConversation !== null && root.selectedConversation.id === modelData.id
                onTriggered: root.selectedConversation = modelData
            }
        }
    }
}
