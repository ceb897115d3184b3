import QtQuick
import QtQuick.Window
import Velmora.Theme
import Velmora.QuickAccess

// The floating panel of the quick-access window: frameless, above other
// windows, taking the keyboard when shown. Its controller places it and
// follows contentHeight.
Window {
    id: panel

    property QuickAccessState quickAccessState
    property QuickAccessSettings settings: QuickAccessSettings
    readonly property real contentHeight: content.implicitHeight
    readonly property alias content: content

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
        anchors.fill: parent
        quickAccessState: panel.quickAccessState
        settings: panel.settings
    }
}
