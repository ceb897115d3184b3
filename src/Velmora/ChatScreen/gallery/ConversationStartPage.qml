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
        onTriggered: {
            const list = page.messageList.listView
            if (list.count === 0)
                return
            list.positionViewAtIndex(0, ListView.Beginning)
            page.ready = true
        }
    }
}
