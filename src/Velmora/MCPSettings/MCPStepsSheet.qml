import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Sheets
import Velmora.MCPSettings

// The setup help in a sheet over its window, closed with its button or Escape.
Popup {
    id: root

    // Bind this instead of visible: open() and close() would break a binding.
    property bool shown: false
    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()

    objectName: "mcpStepsSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(520, parent ? parent.width - 48 : 520)
    height: Math.min(600, parent ? parent.height - 48 : 600)
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    Overlay.modal: Rectangle { color: Theme.dark ? "#80000000" : "#33000000" }

    SheetFocus { popup: root; name: qsTr("MCP") }

    background: Rectangle {
        radius: 12
        color: Theme.chatsBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }

    contentItem: Dismissible {
        presentation: root
        MCPStepsView {
            anchors.fill: parent
            color: "transparent"
        }
    }
}
