import QtQuick
import Velmora.ChatScreen
import Velmora.ChatScreen.Gallery

// A conversation in a window of the default width: a question, a reply with
// reasoning, a formula, code and sources, a reply that ran a tool, a new
// session and a short exchange after it, whose reply was stopped.
ConversationScreen {
    implicitWidth: 960
    implicitHeight: 800
    readonly property bool pendingContent: !ready
    property bool ready: false
    conversationState: ChatSample.conversationState
    inputBarModel: ChatSample.newInputBar()
    Timer { interval: 400; running: true; onTriggered: parent.ready = true }
}
