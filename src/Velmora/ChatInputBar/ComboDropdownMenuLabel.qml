import QtQuick
import QtQuick.Controls
import Velmora.Theme

// The menu half of a split control: a small chevron in the secondary colour,
// 34 wide with 10 after it, at least 26 high; pressing it opens the menu.
AbstractButton {
    id: root

    property color tint: Theme.textSecondary

    focusPolicy: Qt.TabFocus
    padding: 0
    rightPadding: 10
    implicitWidth: 34
    implicitHeight: 26
    Accessible.name: text

    contentItem: Item {
        SymbolImage {
            anchors.centerIn: parent
            name: "chevron.up.chevron.down"
            size: 10
            color: root.tint
        }
    }
    background: Item {}
}
