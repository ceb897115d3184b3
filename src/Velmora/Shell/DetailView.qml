import QtQuick
import Velmora.Sheets
import Velmora.Shell

// The screen of the window's current scene, built afresh whenever the scene
// changes. Screens come from their own modules (ConversationScreen,
// ImageGenerationScreen, TranslationScreen).
Item {
    id: root

    required property RootViewModel rootModel
    property bool inPopover: false

    readonly property string screenName: screenOf(rootModel.sceneKind)
    function screenOf(kind) {
        switch (kind) {
        case RootViewModel.ImageGeneration: return "ImageGenerationScreen"
        case RootViewModel.Translation: return "TranslationScreen"
        default: return "ConversationScreen"
        }
    }

    Loader {
        id: loader
        objectName: "detailLoader"
        anchors.fill: parent
        // The key changes with the scene: a new screen with fresh state.
        property string key: root.rootModel.sceneKey
        onKeyChanged: {
            // A chat after a chat: the screen shown takes the new one, which
            // spares building its bars and menus again (and tearing down the
            // old ones) before the messages can show.
            const shown = item && item.item
            if (shown && item.screenName === root.screenOf(root.rootModel.sceneKind)
                    && typeof shown.showChat === "function") {
                shown.showChat(root.rootModel.chatState, root.rootModel.conversationId)
                return
            }
            active = false
            active = true
        }
        sourceComponent: screen
    }

    Component {
        id: screen
        Loader {
            // The screen this loader was made for (the scene may move on).
            property string screenName
            source: screenName.length > 0 ? ScreenDirectory.url(screenName) : ""
            Component.onCompleted: screenName = root.screenOf(root.rootModel.sceneKind)
            onLoaded: {
                const props = { conversationState: root.rootModel.chatState, conversationId: root.rootModel.conversationId,
                                inPopover: root.inPopover }
                for (const name in props)
                    if (item.hasOwnProperty(name))
                        item[name] = props[name]
            }
        }
    }
}
