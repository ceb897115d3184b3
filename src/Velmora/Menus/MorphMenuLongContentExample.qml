import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import MorphMenu
import Velmora.Menus

// The long example menu: "Menu Item 0", a submenu of 30 entries and 30 more
// entries; entry n of either list writes "Clicked menu item n".
ColumnLayout {
    spacing: 4
    width: Math.max(180, implicitWidth)

    LabelledItem { title: qsTr("Menu Item %1").arg(0); symbol: "doc" }
    MorphMenu {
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
        menu: Component {
            ColumnLayout {
                spacing: 4
                width: Math.max(180, implicitWidth)
                MorphMenuHeader {}
                Repeater {
                    model: 30
                    LabelledItem {
                        required property int index
                        title: qsTr("Submenu %1").arg(index + 1)
                        symbol: "doc"
                        line: qsTr("Clicked menu item %1").arg(index + 1)
                    }
                }
            }
        }
    }
    Repeater {
        model: 30
        LabelledItem {
            required property int index
            title: qsTr("Menu Item %1").arg(index + 1)
            symbol: "doc"
            line: qsTr("Clicked menu item %1").arg(index + 1)
        }
    }
}
