import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import MorphMenu

// The cascading menu: a live label (click it in the gallery) and, drawn in
// place, how an open menu and its submenu look.
Rectangle {
    implicitWidth: 640
    implicitHeight: 360
    color: Theme.windowBackground

    Binding { target: MorphMenuStyle; property: "dark"; value: Theme.dark }

    component Row2: RowLayout { spacing: 10 }

    ColumnLayout {
        x: 32
        y: 32
        spacing: 16

        Text { text: "Click the label to open the menu; rows with a chevron open submenus on hover."; font: Theme.footnote; color: Theme.textTertiary }

        MorphMenuLabelButton {
            Accessible.name: "Model: GPT 4o"
            MorphMenu {
                label: Component { Text { text: "Model: GPT 4o  ▾"; font: Theme.body; color: Theme.textPrimary } }
                menu: Component {
                    ColumnLayout {
                        spacing: 0
                        width: implicitWidth
                        MorphMenuHeader { }
                        MorphMenuItem { text: "GPT 4o"; onTriggered: console.log("GPT 4o") }
                        MorphMenuItem { text: "GPT 4o Mini" }
                        MorphMenu {
                            Layout.fillWidth: true
                            leftPadding: 10; rightPadding: 10; topPadding: 8; bottomPadding: 8
                            label: Component { Text { text: "Claude"; font: MorphMenuStyle.font; color: MorphMenuStyle.text } }
                            menu: Component {
                                ColumnLayout {
                                    spacing: 0
                                    MorphMenuHeader { }
                                    MorphMenuItem { text: "Claude Sonnet 4.5" }
                                    MorphMenuItem { text: "Claude Opus 4.1" }
                                }
                            }
                        }
                    }
                }
            }
        }

        // An open menu and its submenu, as drawn in their panels.
        RowLayout {
            spacing: 4
            Layout.topMargin: 8
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 200
                implicitHeight: first.implicitHeight + 8
                radius: 8
                color: MorphMenuStyle.background
                border.width: 1
                border.color: MorphMenuStyle.border
                ColumnLayout {
                    id: first
                    x: 4; y: 4
                    width: parent.width - 8
                    spacing: 0
                    MorphMenuItem { text: "GPT 4o" }
                    MorphMenuItem { text: "GPT 4o Mini" }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 36
                        radius: 4
                        color: Qt.rgba(MorphMenuStyle.text.r, MorphMenuStyle.text.g, MorphMenuStyle.text.b, 0.1)
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            Text { text: "Claude"; font: MorphMenuStyle.font; color: MorphMenuStyle.text; Layout.fillWidth: true }
                            Chevron { }
                        }
                    }
                }
            }
            Rectangle {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 72
                implicitWidth: 200
                implicitHeight: second.implicitHeight + 8
                radius: 8
                color: MorphMenuStyle.background
                border.width: 1
                border.color: MorphMenuStyle.border
                ColumnLayout {
                    id: second
                    x: 4; y: 4
                    width: parent.width - 8
                    spacing: 0
                    RowLayout {
                        Layout.leftMargin: 10
                        Layout.rightMargin: 10
                        Layout.topMargin: 6
                        Layout.bottomMargin: 6
                        Text { text: "Claude"; font: Qt.font({ pixelSize: 13, weight: Font.DemiBold }); color: MorphMenuStyle.text; Layout.fillWidth: true }
                        Chevron { down: true; color: MorphMenuStyle.text }
                    }
                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: MorphMenuStyle.divider; Layout.topMargin: 4; Layout.bottomMargin: 4 }
                    MorphMenuItem { text: "Claude Sonnet 4.5" }
                    MorphMenuItem { text: "Claude Opus 4.1" }
                }
            }
        }
    }
}
