import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components

// A settings row's drop-down choice: the chosen entry's label on the kit's
// menu label, the entries in a menu. options: [{value, label, divider}].
AbstractButton {
    id: root

    property var options: []
    property var value
    signal chosen(var value)

    readonly property string currentLabel: {
        for (const option of options)
            if (!option.divider && option.value === value)
                return option.label
        return ""
    }

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    // The label of the form row the picker is in (FormField sets it): read
    // with the choice ("Context Messages, 20").
    property string fieldLabel
    Accessible.name: fieldLabel.length > 0 ? fieldLabel + ", " + currentLabel : currentLabel
    readonly property real focusRingRadius: label.radius
    contentItem: DropMenuLabel {
        id: label
        text: root.currentLabel
    }
    onClicked: menu.popup(root, 0, root.height + 4)

    KitMenu {
        id: menu
        objectName: "pickerMenu"
        Repeater {
            model: root.options
            KitMenuItem {
                required property var modelData
                text: modelData.divider ? "" : modelData.label
                separator: modelData.divider === true
                checkable: !separator
                checked: !separator && modelData.value === root.value
                onTriggered: root.chosen(modelData.value)
            }
        }
    }
}
