import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// The growing text field (one reserved line, and three), the shortcut
// recorder (empty and set), the plain text input and the popup menu.
Rectangle {
    implicitWidth: 700
    implicitHeight: layout.implicitHeight + 64
    color: Theme.windowBackground

    GridLayout {
        id: layout
        x: 32
        y: 32
        width: 636
        columns: 2
        columnSpacing: 32
        rowSpacing: 28

        PageSection {
            title: "Growing field, empty (insets 15)"
            Layout.preferredWidth: 300
            Layout.alignment: Qt.AlignTop
            ControlOutline {
                Layout.fillWidth: true
                implicitHeight: f1.implicitHeight
                AutoGrowingTextField {
                    id: f1
                    width: parent.width
                    placeholder: "Ask anything"
                    insetTop: 15; insetBottom: 15; insetLeading: 15; insetTrailing: 15
                    maxGrowLines: 6
                }
            }
        }
        PageSection {
            title: "Growing field past its three lines (scrolls)"
            Layout.preferredWidth: 300
            Layout.alignment: Qt.AlignTop
            ControlOutline {
                Layout.fillWidth: true
                implicitHeight: f2.implicitHeight
                AutoGrowingTextField {
                    id: f2
                    width: parent.width
                    text: "One\nTwo\nThree\nFour\nFive\nSix\nSeven"
                    accessibleName: "Numbers"
                    insetTop: 8; insetBottom: 8; insetLeading: 10; insetTrailing: 6
                    maxGrowLines: 3
                    submitKey: KitGeometry.CommandEnter
                }
            }
        }
        PageSection {
            title: "Shortcut recorder, empty and set"
            Layout.alignment: Qt.AlignTop
            KeyComboRecordingView { }
            KeyComboRecordingView { keyCombo: "Ctrl+Alt+K" }
            KeyComboRecordingView { keyCombo: "Double+Ctrl" }
        }
        PageSection {
            title: "Plain text input"
            Layout.alignment: Qt.AlignTop
            ControlOutline {
                implicitWidth: 300
                implicitHeight: 90
                PlainTextInput {
                    anchors.fill: parent
                    anchors.margins: 8
                    text: "Notes kept as they are typed."
                    accessibleName: "Notes"
                }
            }
        }
        PageSection {
            title: "Popup menu"
            Layout.alignment: Qt.AlignTop
            PopupMenuView {
                Accessible.name: "Options"
                label: Component {
                    DropMenuLabel {
                        Row {
                            spacing: 6
                            SymbolImage { name: "gearshape"; size: 14; color: Theme.accentColor; anchors.verticalCenter: parent.verticalCenter }
                            Text { text: "Options"; font: Theme.body; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                }
                content: Component {
                    Column {
                        spacing: 6
                        Text { text: "Popover content"; font: Theme.headline; color: Theme.textPrimary }
                        Text { text: "Any view the caller gives."; font: Theme.callout; color: Theme.textSecondary }
                    }
                }
            }
        }
        PageSection {
            title: "Logo badge in a narrow toolbar"
            Layout.alignment: Qt.AlignTop
            Rectangle {
                implicitWidth: 60
                implicitHeight: 32
                color: Theme.secondaryBackground
                LogoBadge { anchors.verticalCenter: parent.verticalCenter; x: 4 }
            }
        }
    }
}
