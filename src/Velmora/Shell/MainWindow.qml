import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Sheets
import Velmora.Components
import Velmora.Shell

// A main window: menus, the root view, the app-wide sheets, the prompt sheet,
// the acknowledgements and the links the application hands it.
ApplicationWindow {
    id: window

    property DesktopApp app
    // Which of the open main windows this is ("main", "main-2", ...): what
    // the window remembers (the input bar's choices) is kept under it.
    property string sceneId: "main"

    width: 960
    height: 800
    minimumWidth: 640
    minimumHeight: 420
    title: root.rootModel.detailTitle + " – Velmora"
    color: Theme.primaryBackground

    palette.window: Theme.windowBackground
    palette.windowText: Theme.textPrimary
    palette.base: Theme.textBackground
    palette.text: Theme.textPrimary
    palette.button: Theme.secondaryBackground
    palette.buttonText: Theme.textPrimary
    palette.highlight: Theme.accentColor
    palette.highlightedText: "white"
    palette.placeholderText: Theme.placeholderText
    palette.mid: Theme.controlBorderColor
    palette.light: Theme.primaryBackground
    palette.dark: Theme.controlBorderColor
    palette.toolTipBase: Theme.primaryBackground
    palette.toolTipText: Theme.textPrimary

    readonly property alias rootModel: root.rootModel
    readonly property alias sidebarModel: root.sidebarModel
    readonly property alias menuCommands: commands

    // A link of the application's scheme.
    function handleOpenURL(url) {
        content.handleOpenURL(url)
        root.sidebarModel.handleOpenURL(url)
    }

    MenuCommands {
        id: commands
        onNewWindowRequested: if (window.app) window.app.openMainWindow()
        onNewChatRequested: root.rootModel.startNewChat()
        onSettingsRequested: if (window.app) window.app.openSettingsWindow("")
        onQuitRequested: if (window.app) window.app.quit(); else Qt.quit()
        onAcknowledgementsRequested: acknowledgements.show()
        onHelpRequested: help.show()
        onAboutRequested: about.show()
        onUpdateCheckFinished: (title, message) => updateAlert.showAlert(title, message)
    }

    menuBar: MenuBar {
        objectName: "menuBar"
        font: Theme.body
        background: Rectangle {
            implicitHeight: 26
            color: Theme.windowBackground
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.separator }
        }
        delegate: MenuBarItem {
            id: menuBarItem
            // Without the mnemonic's marker.
            Accessible.name: menuBarItem.text.replace("&", "")
            font: Theme.body
            contentItem: Text {
                text: menuBarItem.text.replace("&", "")
                textFormat: Text.PlainText
                font: Theme.body
                color: Theme.textPrimary
                verticalAlignment: Text.AlignVCenter
            }
            // Lit while its menu is open or the pointer is on it; the bar's
            // own highlight stays on the last item after its menu closes.
            background: Rectangle {
                objectName: "menuBarItemBackground"
                radius: 5
                color: (menuBarItem.menu && menuBarItem.menu.opened) || menuBarItem.hovered
                       ? Theme.fillTertiary : "transparent"
            }
        }
        Instantiator {
            model: commands.menus
            delegate: KitMenu {
                id: menu
                required property var modelData
                // The items, with their labels and indicators, are made when
                // the menu first opens: most menus of a window never open,
                // and their items were a good part of its first frame.
                property bool built: false
                title: modelData.title
                onAboutToShow: built = true
                Instantiator {
                    active: menu.built
                    model: menu.modelData.items
                    delegate: KitMenuItem {
                        required property var modelData
                        readonly property var state: modelData.separator ? null : commands.items[modelData.id]
                        objectName: "menu:" + modelData.id
                        text: state ? state.text : ""
                        separator: modelData.separator === true
                        shortcutText: modelData.shortcut || ""
                        enabled: state !== null && state.enabled
                        onTriggered: commands.trigger(modelData.id)
                    }
                    onObjectAdded: (index, object) => menu.insertItem(index, object)
                    onObjectRemoved: (index, object) => menu.removeItem(object)
                }
            }
            onObjectAdded: (index, object) => window.menuBar.insertMenu(index, object)
            onObjectRemoved: (index, object) => window.menuBar.removeMenu(object)
        }
    }

    // The key sequences of the menus work without opening them.
    Instantiator {
        model: {
            const all = []
            for (const m of commands.menus)
                for (const item of m.items)
                    if (item.shortcut)
                        all.push(item)
            return all
        }
        delegate: Shortcut {
            required property var modelData
            sequence: modelData.shortcut
            context: Qt.WindowShortcut
            onActivated: commands.trigger(modelData.id)
        }
    }

    ContentModel {
        id: content
        onLinkRefused: message => errorAlert.showErrorMessage(message)
        onStoreUnreadable: (title, message) => storeAlert.showAlert(title, message)
        onNothingSaved: (title, message) => storeAlert.showAlert(title, message)
        // Said once, in the window the user was in.
        onBusLost: (title, message) => { if (!window.app || window.app.lastActiveWindow === window) storeAlert.showAlert(title, message) }
    }

    RootView {
        id: root
        anchors.fill: parent
        sidebarVisible: commands.sidebarVisible
        onSettingsRequested: tab => { if (window.app) window.app.openSettingsWindow(tab) }
        onNewPromptRequested: promptSheet.show()
    }

    Connections {
        target: root.sidebarModel
        function onSettingsWindowRequested(tab) { if (window.app) window.app.openSettingsWindow(tab) }
    }

    // The sheets and alerts are built the first time they are wanted, not
    // with the window: most windows never show most of them, and building
    // them would delay the window's first frame.
    // By URL, not by type: a type named here would be compiled, with its
    // imports, before the window's first frame even though it is built later.
    // The container decides whether to take a sheet as it is completed, so
    // it is made knowing whether this window presents.
    OnDemand {
        id: globalSheet
        readonly property bool presents: !window.app || window.app.lastActiveWindow === window
        wanted: GlobalSheet.current !== GlobalSheet.None
        onActiveChanged: if (active) setSource("qrc:/qt/qml/Velmora/Sheets/GlobalSheetContainer.qml",
                                               { objectName: "globalSheetContainer", presenting: presents })
        onLoaded: item.presenting = Qt.binding(() => globalSheet.presents)
    }

    // The prompt sheet creating a prompt (the one the chat screen shows to
    // change a conversation's prompt).
    OnDemand {
        id: promptSheet
        source: "qrc:/qt/qml/Velmora/Sheets/AddPromptSheet.qml"
        onLoaded: {
            item.hasConversation = false
            item.submitted.connect((title, prompt) => root.sidebarModel.createPrompt(title, prompt))
        }
    }

    OnDemand {
        id: acknowledgements
        source: "ScreenSheet.qml"
        onLoaded: item.screenName = "AcknowledgementsScreen"
    }
    OnDemand {
        id: help
        source: "ScreenSheet.qml"
        onLoaded: { item.screenName = "HelpScreen"; item.preferredWidth = 560; item.preferredHeight = 560 }
    }
    OnDemand {
        id: about
        source: "ScreenSheet.qml"
        onLoaded: { item.screenName = "AboutScreen"; item.preferredWidth = 360; item.preferredHeight = 220 }
    }

    // The answer of Check for Updates…
    QtObject {
        id: updateAlert
        property string title
        property string message
        property bool shown: false
        function showAlert(t, m) { title = t; message = m; shown = true }
    }
    AlertOnDemand {
        alertName: "updateAlert"
        title: updateAlert.title
        message: updateAlert.message
        shown: updateAlert.shown
        onClosed: updateAlert.shown = false
    }

    // What of the store cannot be read, and why.
    QtObject {
        id: storeAlert
        property string title
        property string message
        property bool shown: false
        function showAlert(t, m) { title = t; message = m; shown = true }
    }
    AlertOnDemand {
        alertName: "storeAlert"
        maximumWidth: 440
        title: storeAlert.title
        message: storeAlert.message
        shown: storeAlert.shown
        onClosed: storeAlert.shown = false
    }

    ErrorAlert { id: errorAlert }
    OnDemand {
        wanted: errorAlert.showAlert
        Component.onCompleted: setSource("qrc:/qt/qml/Velmora/Sheets/ErrorAlertDialog.qml", { alert: errorAlert })
    }

    AlertOnDemand {
        alertName: "sidebarErrorAlert"
        title: root.sidebarModel.errorMessage
        shown: root.sidebarModel.showError
        onClosed: root.sidebarModel.dismissError()
    }

    Component.onCompleted: {
        // Once the application has made this the window that presents
        // sheets: a welcome sheet asked for now shows here, not in another.
        Qt.callLater(() => content.appeared())
        if (window.app)
            window.app.windowAppeared(window)
    }
}
