import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// The on/off switch: off, on, both disabled, and in a settings row.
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
            title: "Off and on"
            RowLayout {
                spacing: 16
                ToggleSwitch { text: "Off" }
                ToggleSwitch { text: "On"; checked: true }
            }
        }
        PageSection {
            title: "Disabled, off and on"
            RowLayout {
                spacing: 16
                ToggleSwitch { text: "Off"; enabled: false }
                ToggleSwitch { text: "On"; checked: true; enabled: false }
            }
        }
        PageSection {
            title: "In a settings row"
            Rectangle {
                Layout.preferredWidth: 400
                implicitHeight: 44
                radius: 8
                color: Theme.secondaryBackground
                border.width: 1
                border.color: Theme.controlBorderColor
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    Text {
                        Layout.fillWidth: true
                        text: "Use Responses API"
                        font: Theme.body
                        color: Theme.textPrimary
                    }
                    ToggleSwitch { text: "Use Responses API"; checked: true }
                }
            }
        }
    }
}
