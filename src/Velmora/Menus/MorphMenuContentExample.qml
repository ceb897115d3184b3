import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import MorphMenu
import Velmora.Menus

// The short example menu: actions that write their name, a row with a value
// at its end, a fixed switch, and the "Export" submenu between dividers.
ColumnLayout {
    spacing: 4
    width: Math.max(180, implicitWidth)

    component Divider: Rectangle { Layout.fillWidth: true; Layout.topMargin: 4; Layout.bottomMargin: 4; implicitHeight: 1; color: MorphMenuStyle.divider }

    Item { implicitHeight: 4 }
    LabelledItem { title: qsTr("New File"); symbol: "doc.badge.plus"; line: qsTr("New File") }
    MorphMenuItem {
        RowLayout {
            spacing: 8
            SymbolImage { name: "eraser"; size: 14; color: MorphMenuStyle.text }
            Text { text: "GPT 5"; font: MorphMenuStyle.font; color: MorphMenuStyle.text }
            SymbolImage { name: "folder"; size: 14; color: MorphMenuStyle.text }
            Item { Layout.fillWidth: true; implicitWidth: 12 }
            Text { text: qsTr("3x"); font: Theme.footnote; color: MorphMenuStyle.secondaryText }
        }
    }
    LabelledItem { title: qsTr("Open File"); symbol: "folder"; line: qsTr("Open File") }
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        Text { Layout.fillWidth: true; text: qsTr("on"); font: MorphMenuStyle.font; color: MorphMenuStyle.text }
        ToggleSwitch { checked: true; onToggled: checked = true }
    }
    Divider {}
    MorphMenu {
        objectName: "exportSubmenu"
        Layout.fillWidth: true
        useZoom: true
        leftPadding: 10; rightPadding: 10; topPadding: 8; bottomPadding: 8
        label: Component {
            RowLayout {
                spacing: 8
                SymbolImage { name: "square.and.arrow.up"; size: 14; color: MorphMenuStyle.text }
                Text { text: qsTr("Export"); font: MorphMenuStyle.font; color: MorphMenuStyle.text }
            }
        }
        menu: Component { MorphSubMenuContentExample {} }
    }
    Divider {}
    LabelledItem { title: qsTr("Settings"); symbol: "gearshape"; line: qsTr("Settings") }
    LabelledItem { title: qsTr("Help"); symbol: "questionmark.circle"; line: qsTr("Help") }
    Item { implicitHeight: 4 }
}
