import QtQuick
import QtQuick.Window
import QtQuick.Controls
import Velmora.Theme
import Velmora.QuickAccess

// The floating panel of the quick-access window: frameless, above other
// windows, taking the keyboard when shown. Its controller places it, follows
// contentHeight and makes room for the menus that open in it (overlayItem
// holds them): the window grows to hold an open menu and shows only its
// content and that menu.
Window {
    id: panel

    property QuickAccessState quickAccessState
    property QuickAccessSettings settings: QuickAccessSettings
    readonly property real contentHeight: content.implicitHeight
    readonly property alias content: content
    readonly property Item overlayItem: Overlay.overlay

    objectName: "quickAccessPanel"
    title: qsTr("Quick Access")
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: 450
    height: 400
    color: Theme.secondaryBackground

    // Typing goes straight into the field.
    function focusField() {
        content.view.field.textArea.forceActiveFocus()
    }
    function closeMenus() {
        content.view.closeMenus()
    }
    // The caret shows the moment the panel has the keyboard, not at the
    // next blink.
    onActiveChanged: {
        if (!active)
            return
        const area = content.view.field.textArea
        area.cursorVisible = false
        area.cursorVisible = true
    }

    QuickAccessWindow {
        id: content
        width: parent.width
        height: implicitHeight
        quickAccessState: panel.quickAccessState
        settings: panel.settings
    }
}
