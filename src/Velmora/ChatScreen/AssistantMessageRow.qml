import QtQuick
import Velmora.MessageRendering
import Velmora.ChatScreen

// A row of the message list for a reply. The list makes its rows from this
// file by URL: an empty chat never compiles it, nor the rendering views.
Item {
    id: row

    required property string messageId
    // The reply's text reaches its renderer in C++: a streaming reply is not
    // copied into the script heap.
    required property MessageTextSource contentSource
    required property var reasoningContent
    required property string model
    required property string modelName
    required property bool hideHeader
    required property bool replyRoom
    required property bool showReply
    required property bool loading
    required property bool showActionBar
    required property var quotes
    required property var toolSteps
    required property string cutNote
    property bool speaking: false
    // The screen this row belongs to. Bindings made with the row read the
    // list through its attached property: it is set before they run, a
    // property of the row may not be.
    readonly property ConversationScreenModel screen: ListView.view.screen

    // Read with its author and its text; while it streams, by its author
    // alone (the whole text at every token would flood the bus).
    Accessible.role: Accessible.ListItem
    Accessible.name: loading || !contentSource ? modelName
                                               : qsTr("%1: %2").arg(modelName).arg(contentSource.text)
    readonly property real focusRingRadius: 8

    width: ListView.view.width
    // Room under the newest reply, so that it can be read from the top while short.
    implicitHeight: Math.max(assistant.implicitHeight + 20, replyRoom ? ListView.view.height - 100 : 0)
    height: implicitHeight
    // Reading aloud started here ends when the row leaves the list.
    function leave() {
        if (speaking)
            screen.stopSpeech()
        speaking = false
    }
    Component.onDestruction: leave()
    ListView.onPooled: leave()

    AssistantMessageView {
        id: assistant
        x: 32
        y: row.hideHeader ? 0 : 10
        width: row.ListView.view.width - 64
        contentSource: row.contentSource
        reasoningContent: row.reasoningContent
        model: row.model
        modelName: row.modelName
        hideHeader: row.hideHeader
        showReply: row.showReply
        loading: row.loading
        showActionBar: row.showActionBar
        quotes: row.quotes
        toolSteps: row.toolSteps
        cutNote: row.cutNote
        renderMarkdown: row.ListView.view.screen.renderMarkdown
        fontSize: row.ListView.view.screen.fontSize
        onSpeechRequested: {
            row.screen.readAloud(row.messageId)
            row.speaking = true
        }
        onCopyRequested: row.screen.copyMessage(row.messageId)
        onShareRequested: row.screen.shareMessage(row.messageId)
        onDeleteRequested: row.screen.deleteMessage(row.messageId)
    }
}
