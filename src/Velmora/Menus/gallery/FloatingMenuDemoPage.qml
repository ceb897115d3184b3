import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import MorphMenu
import Velmora.Menus
import Velmora.Menus.Gallery

// The floating menu demo (click its labels); beside it, the short example
// menu and its submenu as they open.
Rectangle {
    implicitWidth: 1000
    implicitHeight: 600
    color: Theme.windowBackground

    Binding { target: MorphMenuStyle; property: "dark"; value: Theme.dark }

    RowLayout {
        x: 24
        y: 20
        spacing: 24
        MorphMenuPreview { Layout.alignment: Qt.AlignTop }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 16
            Text { text: "The short menu and its submenu"; font: Theme.footnote; color: Theme.textTertiary }
            RowLayout {
                spacing: 8
                PanelDrawing { Layout.alignment: Qt.AlignTop; MorphMenuContentExample {} }
                PanelDrawing { Layout.alignment: Qt.AlignTop; Layout.topMargin: 150; MorphSubMenuContentExample {} }
            }
        }
    }
}
