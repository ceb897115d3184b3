import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// The outlined controls: drop-down labels, the menu label, the stepper and the
// plain text editor.
Rectangle {
    implicitWidth: 640
    implicitHeight: layout.implicitHeight + 64
    color: Theme.windowBackground

    ColumnLayout {
        id: layout
        x: 32
        y: 32
        width: 576
        spacing: 28

        PageSection {
            title: "Drop-down labels (chevron after the text, and at the trailing edge)"
            RowLayout {
                spacing: 12
                DropMenuLabel { text: "GPT 4o" }
                DropMenuLabel { text: "English"; insertSpacer: true; Layout.preferredWidth: 180 }
            }
        }
        PageSection {
            title: "Menu label"
            MenuLabel { text: "Automatic"; Layout.preferredWidth: 260 }
        }
        PageSection {
            title: "Stepper at its maximum (5 of 1...5), in range, below its minimum"
            RowLayout {
                spacing: 16
                StepperView { value: 5; minValue: 1; maxValue: 5 }
                StepperView { value: 3; minValue: 1; maxValue: 5 }
                StepperView { value: 0; minValue: 1; maxValue: 5 }
            }
        }
        PageSection {
            title: "Plain text editor in an outline (inset 12 by 8)"
            ControlOutline {
                Layout.fillWidth: true
                implicitHeight: 96
                PlainTextEditor {
                    anchors.fill: parent
                    inset: Qt.size(12, 8)
                    accessibleName: "Prompt"
                    text: "A watercolor painting of a lighthouse on a rocky coast at dusk, gulls circling, warm light from the lantern room, soft waves breaking on the rocks below, with a small boat heading home."
                }
            }
        }
    }
}
