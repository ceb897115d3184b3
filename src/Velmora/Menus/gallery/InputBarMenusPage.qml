import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import MorphMenu
import Velmora.Menus
import Velmora.Menus.Gallery

// The redesigned input-bar controls; beside them, the floating model and
// tools menus as they open.
Rectangle {
    implicitWidth: 900
    implicitHeight: 560
    color: Theme.windowBackground

    Binding { target: MorphMenuStyle; property: "dark"; value: Theme.dark }

    RowLayout {
        x: 24
        y: 24
        spacing: 24
        NewButtonsMockup { Layout.alignment: Qt.AlignTop }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 16
            Text { text: "The model menu"; font: Theme.footnote; color: Theme.textTertiary }
            PanelDrawing { ModelMenuContent {} }
            Text { text: "The tools menu"; font: Theme.footnote; color: Theme.textTertiary }
            PanelDrawing { ToolsMenuContent {} }
        }
    }
}
