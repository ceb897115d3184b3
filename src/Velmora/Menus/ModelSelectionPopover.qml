import QtQuick
import Velmora.PreviewSupport
import Velmora.Menus

// The model list of the popover menu study: every row marked (no model is the
// current one); choosing one writes "<name> selected".
PopoverMenu {
    id: root
    property var models: []
    side: true
    minimumWidth: 200
    Repeater {
        model: root.models
        CustomListButton {
            required property var modelData
            title: modelData[0]
            leadingIcon: modelData[1]
            trailingIcon: "checkmark"
            onClicked: Preview.writeLine(modelData[0] + " selected")
        }
    }
}
