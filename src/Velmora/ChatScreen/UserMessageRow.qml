import QtQuick
import Velmora.ChatScreen

// A row of the message list for a message the user wrote. The list makes its
// rows from this file by URL: an empty chat never compiles it.
Item {
    id: row

    required property string messageId
    // Only the beginning of a long text is laid out (the bubble shows ten lines).
    required property string contentHead
    required property bool contentCut
    required property var imageURLs
    // The screen this row belongs to. Bindings made with the row read the
    // list through its attached property: it is set before they run, a
    // property of the row may not be.
    readonly property ConversationScreenModel screen: ListView.view.screen

    // Read with its author and its text.
    Accessible.role: Accessible.ListItem
    Accessible.name: qsTr("You: %1").arg(row.contentHead)
    readonly property real focusRingRadius: 8

    width: ListView.view.width
    implicitHeight: user.implicitHeight + 20
    height: implicitHeight

    UserMessageView {
        id: user
        x: 32
        y: 10
        width: row.ListView.view.width - 64
        content: row.contentHead
        contentCut: row.contentCut
        imageURLs: row.imageURLs
        fontSize: row.ListView.view.screen.fontSize
        // Its delete button shows while the keyboard is on this row.
        keyboardOn: row.ListView.isCurrentItem && row.ListView.view.activeFocus
        onDeleteRequested: row.screen.deleteMessage(row.messageId)
    }
}
