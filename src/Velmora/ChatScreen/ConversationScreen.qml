import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.ChatScreen
import Velmora.Sheets
import Velmora.ChatInputBar

// One chat: its title bar with the model and conversation menus, the
// messages, the field the next message is written in, and the alerts and
// sheets its state asks for. The window gives it a state to show, or the id
// of a stored conversation, or nothing (a new chat).
Item {
    id: root

    property var conversationState: null
    property string conversationId: ""
    // Without a state or an id: the casual chat (a menu-bar item's) rather than a new chat.
    property bool casualChat: false
    property bool inPopover: false
    // The input bar's view model (tests and previews give one over their own services).
    property BottomBarModel inputBarModel: BottomBarModel {}

    readonly property ConversationScreenModel screen: screenModel
    readonly property alias messageList: messages
    readonly property alias inputBar: bar

    // The window shows another chat here instead of building a new screen:
    // the chat shown leaves as it would with its screen, the list starts
    // again at the new chat's end and the field takes the keyboard again.
    function showChat(state, id) {
        screenModel.disappeared()
        messages.restart()
        root.conversationId = id
        root.conversationState = state
        screenModel.showChat(state, id)
        focusField.restart()
    }

    ConversationScreenModel {
        id: screenModel
        conversationState: root.conversationState
        conversationId: root.conversationId
        casualChat: root.casualChat
        inPopover: root.inPopover
        inputBar: root.inputBarModel
        windowActive: root.Window.active
        onSettingsRequested: tab => {
            const window = root.Window.window
            if (window && window.app)
                window.app.openSettingsWindow(tab)
        }
    }

    // "ConversationScreen" or "CasualChatScreen", "Popup…" in a menu-bar popup.
    TrackScreen { name: screenModel.screenName }

    Rectangle {
        anchors.fill: parent
        color: Theme.chatsBackground
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ConversationTitleBar {
            id: titleBar
            Layout.fillWidth: true
            screen: screenModel
            inPopover: root.inPopover
        }

        MessageList {
            id: messages
            Layout.fillWidth: true
            Layout.fillHeight: true
            screen: screenModel
        }

        // The field, the attached images and the answer controls; it sends
        // through the state.
        BottomBar {
            id: bar
            objectName: "inputBar"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20
            model: root.inputBarModel
            conversation: screenModel.conversationState
            fontSize: screenModel.fontSize
        }
    }

    // The chat's alerts and sheets, by URL: they compile the first time one
    // of them is wanted, not with the screen.
    OnDemand {
        wanted: screenModel.showSendError || screenModel.showError || screenModel.showEmptyServicesGuide
                || screenModel.showConsentAlert || screenModel.showPromptChangeSheet || screenModel.showIconPicker
        Component.onCompleted: setSource("ConversationAlerts.qml", { screen: screenModel })
    }

    Timer {
        id: focusField
        interval: 100
        onTriggered: bar.field.isFocused = true
    }

    Component.onCompleted: Qt.callLater(function() {
        screenModel.ensureState()
        screenModel.appeared()
    })
    Component.onDestruction: screenModel.disappeared()
}
