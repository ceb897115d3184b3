import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Components
import Velmora.VoiceInput

// Chooses a system-wide shortcut: a menu of "Disable", the five single
// modifier keys and "Custom", and a combination recorder beside it while
// "Custom" is chosen. `selection` is the shortcut's raw value; every change
// the user makes comes as edited(rawValue), for the page to store.
RowLayout {
    id: root

    property string label
    property string selection: "none"
    readonly property alias picker: picker

    signal edited(string rawValue)

    spacing: 8

    ShortcutKeyPickerModel {
        id: picker
        selection: root.selection
        onSelectionEdited: (rawValue) => root.edited(rawValue)
    }

    AbstractButton {
        id: menuButton
        objectName: "shortcutMenuButton"
        implicitWidth: menuLabel.implicitWidth
        implicitHeight: menuLabel.implicitHeight
        Accessible.name: root.label
        contentItem: DropMenuLabel {
            id: menuLabel
            text: picker.selectedLabel
        }
        onClicked: menu.popup(menuButton, 0, menuButton.height + 4)

        KitMenu {
            id: menu
            objectName: "shortcutMenu"
            Repeater {
                model: picker.options
                KitMenuItem {
                    required property var modelData
                    text: modelData.label
                    checkable: true
                    checked: root.picker.selectedType === modelData.value
                    onTriggered: root.picker.choose(modelData.value)
                }
            }
        }
    }

    KeyComboRecordingView {
        objectName: "comboRecorder"
        visible: picker.selectedType === "custom"
        Layout.preferredWidth: 140
        keyCombo: picker.comboText
        onDidChange: (combo) => picker.record(combo)
    }
}
