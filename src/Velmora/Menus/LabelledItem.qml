import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import MorphMenu
import Velmora.PreviewSupport

// A floating-menu entry made of a symbol and a title; choosing it writes
// `line` when there is one.
MorphMenuItem {
    id: root

    property string title
    property string symbol
    property string line

    onTriggered: if (line.length > 0) Preview.writeLine(line)

    RowLayout {
        spacing: 8
        SymbolImage { name: root.symbol; size: 14; color: MorphMenuStyle.text }
        Text { textFormat: Text.PlainText; text: root.title; font: MorphMenuStyle.font; color: MorphMenuStyle.text }
    }
}
