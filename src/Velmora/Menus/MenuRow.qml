import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// A row of the input-bar menus: a title with an optional one-line subtitle
// under it, and an optional symbol at the trailing edge.
RowLayout {
    id: root

    property string title
    property string subtitle
    property string symbol
    property color textColor: Theme.textPrimary

    spacing: 8
    Layout.fillWidth: true
    Layout.topMargin: 4
    Layout.bottomMargin: 4

    ColumnLayout {
        spacing: 2
        Text { textFormat: Text.PlainText; text: root.title; font: Theme.body; color: root.textColor }
        Text {
            visible: root.subtitle.length > 0
            text: root.subtitle
            textFormat: Text.PlainText
            font: Theme.footnote
            color: Theme.textSecondary
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
    Item { Layout.fillWidth: true }
    SymbolImage { visible: root.symbol.length > 0; name: root.symbol; size: 15; color: root.textColor }
}
