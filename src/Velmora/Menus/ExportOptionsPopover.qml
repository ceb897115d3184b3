import QtQuick
import Velmora.PreviewSupport
import Velmora.Menus

// The export list of the popover menu study; choosing one writes
// "Export as <name>".
PopoverMenu {
    id: root
    property var options: []
    side: true
    minimumWidth: 180
    Repeater {
        model: root.options
        CustomListButton {
            required property var modelData
            title: modelData[0]
            leadingIcon: modelData[1]
            trailingIcon: "arrow.down"
            onClicked: Preview.writeLine("Export as " + modelData[0])
        }
    }
}
