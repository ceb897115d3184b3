import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Components.Gallery
import Velmora.VoiceInput

// The shortcut chooser of the settings pages, on each of its choices.
Rectangle {
    implicitWidth: layout.implicitWidth + 64
    implicitHeight: layout.implicitHeight + 64
    color: Theme.textBackground

    ColumnLayout {
        id: layout
        x: 32
        y: 32
        spacing: 24

        PageSection {
            title: "All options"
            FormSection {
                Layout.preferredWidth: 400
                Repeater {
                    model: [["None", "none"], ["Ctrl", "rightCommand"], ["Shift", "rightShift"],
                            ["Alt", "rightOption"], ["Super", "rightCtrl"], ["Fn", "fn"]]
                    FormField {
                        required property var modelData
                        title: modelData[0]
                        Item {
                            implicitHeight: picker.implicitHeight
                            ShortcutKeyPicker {
                                id: picker
                                anchors.right: parent.right
                                label: modelData[0]
                                selection: modelData[1]
                            }
                        }
                    }
                }
            }
        }
        PageSection {
            title: "A recorded combination"
            ShortcutKeyPicker {
                label: "Custom"
                selection: '{"custom":{"doubledModifiers":false,"key":"k","modifiers":4352}}'
            }
        }
    }
}
