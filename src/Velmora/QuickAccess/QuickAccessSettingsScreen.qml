import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.AutoCompletion
import Velmora.VoiceInput
import Velmora.QuickAccess

// The settings window's "Quick Access" page: the shortcut that opens the
// quick-access panel, and which of its tabs are offered. Every change is
// stored at once.
Rectangle {
    id: root

    property QuickAccessSettings settings: QuickAccessSettings
    readonly property DesktopShortcutStatus desktopShortcutStatus: desktopShortcut.status

    objectName: "quickAccessSettingsScreen"
    implicitWidth: 540
    implicitHeight: column.implicitHeight + 40
    color: Theme.windowBackground

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 20
            y: 20
            width: flick.width - 40
            spacing: 16

            Text {
                text: qsTr("Quick Access")
                font: Theme.title3
                color: Theme.textPrimary
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6

                FormSection {
                    Layout.fillWidth: true
                    FormField {
                        title: qsTr("Shortcut")
                        Item {
                            implicitHeight: picker.implicitHeight
                            ShortcutKeyPicker {
                                id: picker
                                objectName: "shortcutPicker"
                                anchors.right: parent.right
                                label: qsTr("Shortcut")
                                selection: root.settings.shortcutKey
                                onEdited: rawValue => root.settings.shortcutKey = rawValue
                            }
                        }
                    }
                }
                DesktopShortcutNote {
                    id: desktopShortcut
                    objectName: "desktopShortcutNote"
                    Layout.fillWidth: true
                    Layout.leftMargin: 4
                    action: "quick-access"
                }
            }

            FormSection {
                objectName: "tabsSection"
                Layout.fillWidth: true
                title: qsTr("Tabs")

                Repeater {
                    model: root.settings.allTabs

                    Item {
                        id: row
                        required property string modelData
                        required property int index
                        objectName: "tabRow-" + modelData
                        Layout.fillWidth: true
                        implicitHeight: 40

                        Rectangle {
                            visible: row.index > 0
                            anchors.top: parent.top
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.leftMargin: 12
                            height: 1
                            color: Theme.separator
                        }
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 12
                            anchors.rightMargin: 12
                            spacing: 8

                            Item {
                                implicitWidth: 20
                                implicitHeight: 20
                                SymbolImage {
                                    anchors.centerIn: parent
                                    name: root.settings.tabIcon(row.modelData)
                                    size: 16
                                    color: Theme.textPrimary
                                }
                            }
                            Text {
                                text: root.settings.tabTitle(row.modelData)
                                textFormat: Text.PlainText
                                font: Theme.body
                                color: Theme.textPrimary
                            }
                            Item { Layout.fillWidth: true }
                            Text {
                                objectName: "tabShortcut"
                                //: The key that selects the tab in the panel, by its position.
                                text: qsTr("Ctrl+%1").arg(row.index + 1)
                                textFormat: Text.PlainText
                                font: Theme.callout
                                color: Theme.textSecondary
                            }
                            ToggleSwitch {
                                objectName: "tabSwitch"
                                text: root.settings.tabTitle(row.modelData)
                                checked: root.settings.disabledTabs.indexOf(row.modelData) < 0
                                onToggled: root.settings.setTab(row.modelData, checked)
                            }
                        }
                    }
                }
            }
        }
    }
}
