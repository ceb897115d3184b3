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
    LabelledItem { title: "导出为 PDF"; symbol: "doc.richtext"; line: "导出为 PDF" }
    LabelledItem { title: "导出为 Markdown"; symbol: "doc.text"; line: "导出为 Markdown" }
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
    LabelledItem { title: "导出为 JSON"; symbol: "curlybraces"; line: "导出为 JSON" }
    LabelledItem { title: "导出为纯文本"; symbol: "doc.plaintext"; line: "导出为纯文本" }
}
