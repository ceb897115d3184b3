import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme

// Picks the conversation's icon among the application's symbols.
Popup {
    id: root

    property string selectedIcon
    property var symbols: []
    property bool shown: false

    signal chosen(string name)
    signal dismissed()

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onClosed: dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 16
    width: Math.min(420, parent ? parent.width - 48 : 420)
    height: Math.min(420, parent ? parent.height - 48 : 420)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: Theme.dark ? "#80000000" : "#33000000" }
    background: Rectangle {
        radius: 14
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }

    // The grid has the keyboard: the arrow keys go from symbol to symbol,
    // Return or Space takes one, Escape closes.
    SheetFocus { popup: root; name: qsTr("Icon"); initialItem: grid }

    contentItem: GridView {
        id: grid
        objectName: "iconGrid"
        clip: true
        activeFocusOnTab: true
        keyNavigationEnabled: true
        onActiveFocusChanged: if (activeFocus && Window.activeFocusItem === grid && currentIndex < 0)
                                  currentIndex = Math.max(0, root.symbols.indexOf(root.selectedIcon))
        currentIndex: -1
        cellWidth: 44
        cellHeight: 44
        model: root.symbols
        delegate: Item {
            id: cell
            required property string modelData
            width: 44
            height: 44
            function choose() {
                root.chosen(modelData)
                root.close()
            }
            readonly property real focusRingRadius: 8
            Accessible.role: Accessible.Button
            Accessible.name: modelData
            Accessible.onPressAction: cell.choose()
            Rectangle {
                anchors.fill: parent
                anchors.margins: 3
                radius: 8
                color: modelData === root.selectedIcon ? Theme.selection : "transparent"
            }
            SymbolImage {
                anchors.centerIn: parent
                name: modelData
                size: 20
                color: Theme.textPrimary
            }
            TapHandler { onTapped: cell.choose() }
        }
    }
}
