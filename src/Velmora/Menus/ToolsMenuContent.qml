import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import MorphMenu
import Velmora.Menus

// The tools menu of the input-bar menus: image generation and search (which
// this model cannot do) as fixed switches, the system tools in a submenu,
// and MCP.
ColumnLayout {
    spacing: 0
    width: Math.max(220, implicitWidth)

    component FixedToggle: RowLayout {
        id: toggle
        property string title
        property string subtitle
        property bool usable: true
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        MenuRow { title: toggle.title; subtitle: toggle.subtitle; textColor: toggle.usable ? MorphMenuStyle.text : MorphMenuStyle.secondaryText }
        ToggleSwitch { checked: true; enabled: toggle.usable; onToggled: checked = true; scale: 0.8 }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 2
        Layout.bottomMargin: 2
        spacing: 0
        FixedToggle { title: qsTr("Generate Images") }
        FixedToggle { objectName: "searchToggle"; title: qsTr("Search"); subtitle: qsTr("This model cannot search yet"); usable: false }
    }
    MorphMenu {
        Layout.fillWidth: true
        useZoom: true
        leftPadding: 10; rightPadding: 10; topPadding: 2; bottomPadding: 2
        label: Component { MenuRow { title: qsTr("System Tools"); textColor: MorphMenuStyle.text } }
        menu: Component {
            ColumnLayout {
                spacing: 0
                width: Math.max(180, implicitWidth)
                MorphMenuHeader {}
                FixedToggle { title: qsTr("Time") }
                FixedToggle { title: qsTr("Calendar") }
                RowLayout { Layout.fillWidth: true; FixedToggle { title: qsTr("Maps") } }
            }
        }
    }
    MenuRow { Layout.leftMargin: 10; Layout.rightMargin: 10; title: "MCP"; symbol: "chevron.right"; textColor: MorphMenuStyle.text }
}
