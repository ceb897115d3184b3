import QtQuick
import QtQuick.Controls
import Velmora.Sheets
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// A "Models" menu whose one item mixes texts, a symbol inside the text and
// emoji in its title, and ends with a mark. Choosing it does nothing.
DialogButton {
    id: root

    readonly property alias menu: menu

    text: "Models"
    onClicked: menu.popup(root, 0, root.height + 4)

    KitMenu {
        id: menu
        KitMenuItem {
            id: item
            objectName: "mixedItem"
            implicitWidth: row.implicitWidth + 24
            implicitHeight: 30
            contentItem: RowLayout {
                id: row
                spacing: 0
                Text { text: "Hello"; font: Theme.body; color: Theme.textPrimary; Layout.alignment: Qt.AlignBaseline }
                SymbolImage { name: "globe"; size: 14; color: Theme.textPrimary; Layout.leftMargin: 1; Layout.rightMargin: 1 }
                // Emoji presentation asked for explicitly: a plain symbol font would
                // otherwise draw the magnifier in black and white.
                Text { textFormat: Text.PlainText; text: "Model" + "💡🔍\uFE0F"; font: Theme.body; color: Theme.textPrimary; Layout.alignment: Qt.AlignBaseline }
                Item { Layout.fillWidth: true; implicitWidth: 12 }
                SymbolImage { name: "checkmark.circle.fill"; size: 14; color: Theme.accentColor }
            }
            background: Rectangle { radius: 5; color: item.highlighted ? Theme.fillTertiary : "transparent" }
        }
    }
}
