import QtQuick
import QtQuick.Window
import Velmora.Theme
import Velmora.Sheets
import Velmora.Shell

// The popup of a menu-bar item: the conversation (400 by 500) or the
// translation screen (620 by 500). It closes when it loses the focus.
Window {
    id: popup

    property string menuBarId
    // The application's windows: the screen opens the settings through it.
    property DesktopApp app
    property string conversationTitle

    // What the popup remembers (the input bar's choices) is its own.
    readonly property string sceneId: "menubar/" + menuBarId
    readonly property bool translation: menuBarId === "translation"
    readonly property string screenName: translation ? "TranslationScreen" : "ConversationScreen"

    width: translation ? 620 : 400
    height: 500
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: "transparent"
    title: conversationTitle

    onActiveChanged: if (!active && visible) hide()

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
        clip: true

        Loader {
            anchors.fill: parent
            anchors.margins: 1
            sourceComponent: screen
        }
    }

    Component {
        id: screen
        Loader {
            source: ScreenDirectory.url(popup.screenName)
            onLoaded: {
                const casual = popup.menuBarId === "casual"
                const props = { conversationId: popup.translation || casual ? "" : popup.menuBarId,
                                casualChat: casual, inPopover: true }
                for (const name in props)
                    if (item.hasOwnProperty(name))
                        item[name] = props[name]
            }
        }
    }
}
