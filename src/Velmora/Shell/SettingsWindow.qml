import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets
import Velmora.Shell

// The settings window: the page buttons on the left, the selected page on the
// right. Pages come from their own modules; a page this build lacks shows a
// placeholder.
ApplicationWindow {
    id: window

    property DesktopApp app
    property alias selectedTab: tabs.selectedTab
    readonly property var tabRows: tabs.rows

    title: qsTr("Settings")
    width: 720
    height: 600
    minimumWidth: 660
    minimumHeight: 550
    color: Theme.primaryBackground
    palette.window: Theme.windowBackground
    palette.windowText: Theme.textPrimary
    palette.base: Theme.textBackground
    palette.text: Theme.textPrimary
    palette.button: Theme.secondaryBackground
    palette.buttonText: Theme.textPrimary
    palette.highlight: Theme.accentColor
    palette.placeholderText: Theme.placeholderText

    // Builds the selected page anew (the window opens again).
    function reloadPage() { content.reloadPage() }

    SettingsContent {
        id: content
        anchors.fill: parent
        tabs: tabs
    }

    SettingsTabs { id: tabs }

    // The window opens with the keyboard on its page list.
    onActiveChanged: if (window.active && !window.activeFocusItem) content.focusSelectedTab()
    Component.onCompleted: content.focusSelectedTab()

    // Ctrl+W closes the window (Escape closes a sheet open in it first).
    Shortcut {
        sequence: "Ctrl+W"
        onActivated: window.close()
    }

    // Quit as from a main window's File menu (this window has no menus).
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: if (window.app) window.app.quit(); else Qt.quit()
    }
}
