import QtQuick
import Velmora.Theme
import Velmora.Sheets
import Velmora.Shell

// The screen of the window's current scene, built afresh whenever the scene
// changes. Screens come from their own modules (ConversationScreen,
// ImageGenerationScreen, TranslationScreen); one this build lacks shows a
// quiet placeholder.
Item {
    id: root

    required property RootViewModel rootModel
    property bool inPopover: false

    readonly property string screenName: {
        switch (rootModel.sceneKind) {
        case RootViewModel.ImageGeneration: return "ImageGenerationScreen"
        case RootViewModel.Translation: return "TranslationScreen"
        default: return "ConversationScreen"
        }
    }
    // A real screen draws its own toolbar; only the placeholder needs the window's band.
    readonly property bool screenPresent: ScreenDirectory.has(screenName)

    Loader {
        id: loader
        objectName: "detailLoader"
        anchors.fill: parent
        // The key changes with the scene: a new screen with fresh state.
        property string key: root.rootModel.sceneKey
        onKeyChanged: {
            active = false
            active = true
        }
        sourceComponent: root.screenPresent ? screen : placeholder
    }

    Component {
        id: screen
        Loader {
            source: ScreenDirectory.url(root.screenName)
            onLoaded: {
                const props = { conversationState: root.rootModel.chatState, conversationId: root.rootModel.conversationId,
                                inPopover: root.inPopover }
                for (const name in props)
                    if (item.hasOwnProperty(name))
                        item[name] = props[name]
            }
        }
    }

    Component {
        id: placeholder
        Item {
            SheetPlaceholder {
                anchors.centerIn: parent
                width: Math.min(parent.width, 440)
                symbol: {
                    switch (root.rootModel.sceneKind) {
                    case RootViewModel.ImageGeneration: return "photo"
                    case RootViewModel.Translation: return "translate"
                    default: return "bubble.left.and.bubble.right"
                    }
                }
                title: root.rootModel.detailTitle
                message: qsTr("This screen is not part of this build yet.")
            }
        }
    }
}
