import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.VoiceInput

// The quick-access settings as a study: the shortcut, reading the clipboard,
// and the tabs, in grouped sections. Its values are fixed: a click or
// another shortcut leaves them as they were.
Item {
    id: root

    implicitWidth: 520
    implicitHeight: column.implicitHeight + 48

    component Row40: Item {
        id: row
        default property alias content: line.data
        property bool first: false
        Layout.fillWidth: true
        implicitHeight: 40
        Rectangle {
            visible: !row.first
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 12
            height: 1
            color: Theme.separator
        }
        RowLayout {
            id: line
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 8
        }
    }
    // A switch that is always on.
    component FixedSwitch: ToggleSwitch {
        checked: true
        onToggled: checked = true
    }

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: root.width - 48
        spacing: 16

        FormSection {
            Layout.fillWidth: true
            Row40 {
                first: true
                Text { text: qsTr("Shortcut"); font: Theme.body; color: Theme.textPrimary }
                Item { Layout.fillWidth: true }
                ShortcutKeyPicker {
                    id: picker
                    objectName: "shortcutPicker"
                    label: qsTr("Shortcut")
                    selection: "rightCommand"
                    // The selection is fixed: whatever is chosen, it shows Right Super again.
                    onEdited: {
                        selection = ""
                        selection = "rightCommand"
                    }
                }
            }
            Row40 {
                Text { Layout.fillWidth: true; text: qsTr("Read the clipboard automatically"); font: Theme.body; color: Theme.textPrimary }
                FixedSwitch { objectName: "clipboardSwitch"; text: qsTr("Read the clipboard automatically") }
            }
        }

        FormSection {
            Layout.fillWidth: true
            title: "Tabs"
            Repeater {
                model: [qsTr("Translation"), qsTr("Rewrite"), qsTr("Grammar check"), qsTr("Summarize")]
                Row40 {
                    required property string modelData
                    required property int index
                    first: index === 0
                    SymbolImage { name: "line.3.horizontal"; size: 14; color: Theme.textSecondary }
                    Item { implicitWidth: 20; implicitHeight: 20; SymbolImage { anchors.centerIn: parent; name: "scribble"; size: 16; color: Theme.textPrimary } }
                    Text { textFormat: Text.PlainText; Layout.fillWidth: true; text: modelData; font: Theme.body; color: Theme.textPrimary }
                    FixedSwitch { text: modelData }
                }
            }
        }
    }
}
