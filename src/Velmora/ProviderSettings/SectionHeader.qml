import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ProviderSettings

// The header above a section's card: footnote text in the secondary colour,
// in its own letter case, optionally after a symbol.
RowLayout {
    id: root

    property string text
    property string symbol

    spacing: 5
    Layout.leftMargin: 4
    Layout.topMargin: 4

    SymbolImage {
        visible: root.symbol.length > 0
        name: root.symbol
        size: 13
        color: Theme.textSecondary
        Layout.alignment: Qt.AlignVCenter
    }
    Text {
        text: root.text
        textFormat: Text.PlainText
        font: Theme.footnote
        color: Theme.textSecondary
        Layout.alignment: Qt.AlignVCenter
    }
}
