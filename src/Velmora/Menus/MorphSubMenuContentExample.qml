import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import MorphMenu
import Velmora.Menus

// The submenu of the short example menu, opening with the submenu header.
ColumnLayout {
    spacing: 4
    width: Math.max(160, implicitWidth)

    MorphMenuHeader {}
    LabelledItem { title: qsTr("Export as PDF"); symbol: "doc.richtext"; line: qsTr("Export as PDF") }
    LabelledItem { title: qsTr("Export as Markdown"); symbol: "doc.text"; line: qsTr("Export as Markdown") }
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        Text { text: qsTr("GPT 4"); font: MorphMenuStyle.font; color: MorphMenuStyle.text }
        Item { Layout.fillWidth: true }
        Text { text: qsTr("5x"); font: MorphMenuStyle.font; color: MorphMenuStyle.secondaryText }
    }
    LabelledItem { title: qsTr("Export as JSON"); symbol: "curlybraces"; line: qsTr("Export as JSON") }
    LabelledItem { title: qsTr("Export as Plain Text"); symbol: "doc.plaintext"; line: qsTr("Export as Plain Text") }
}
