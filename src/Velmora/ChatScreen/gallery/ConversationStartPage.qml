import QtQuick
import Velmora.ChatScreen
import Velmora.ChatScreen.Gallery

// The sample conversation scrolled to its beginning: the question and the
// reply with its reasoning, formulas, code and sources.
ConversationScreen {
    id: page
    implicitWidth: 960
    implicitHeight: 800
    readonly property bool pendingContent: !ready
    property bool ready: false
    conversationState: ChatSample.conversationState
    inputBarModel: ChatSample.newInputBar()
    Timer {
        interval: 300
        repeat: true
        running: !page.ready
        property bool positioned: false
        onTriggered: {
            const list = page.messageList.listView
            // Once the list has opened at its end: it would go there after
            // being placed at its top.
            if (list.count === 0 || !page.messageList.ready)
                return
            // The next tick shoots: the scroll-to-bottom button has faded in by then.
            if (positioned) {
                page.ready = true
                return
            }
            list.positionViewAtIndex(0, ListView.Beginning)
            positioned = true
        }
    }
}
