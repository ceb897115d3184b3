import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.AutoCompletion

// The settings window's "Keyboard" page: the accessibility permission, the
// switch of system-wide autocompletion with its trigger key and conversation
// storage, and how to use it.
Rectangle {
    id: root

    // The settings window's selected tab; the page never changes it.
    property var selectedTab
    property AutoCompleteSettingScreenModel model: AutoCompleteSettingScreenModel {}
    readonly property bool isPermissionGranted: permission.isPermissionGranted
    readonly property AccessibilityStatus permissionStatus: permission.status
    readonly property DesktopShortcutStatus resultWindowShortcutStatus: resultWindowShortcut.status
    readonly property DesktopShortcutStatus suggestionsShortcutStatus: suggestionsShortcut.status
    readonly property bool optionsEnabled: isPermissionGranted && model.serviceEnabled

    objectName: "autoCompleteSettingScreen"
    implicitWidth: 600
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
            x: 24
            y: 20
            width: flick.width - 48
            spacing: 16

            AccessibilityStatusComponent {
                id: permission
                objectName: "permissionSection"
            }

            Rectangle {
                objectName: "optionsSection"
                Layout.fillWidth: true
                implicitHeight: options.implicitHeight
                radius: 8
                color: Theme.primaryBackground
                border.width: 1
                border.color: Theme.controlBorderColor
                enabled: root.isPermissionGranted
                opacity: enabled ? 1 : 0.55

                ColumnLayout {
                    id: options
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 0

                    FormField {
                        title: qsTr("Enable Keyboard Extension")
                        labelWidth: 240
                        Item {
                            implicitHeight: enableSwitch.implicitHeight
                            ToggleSwitch {
                                id: enableSwitch
                                objectName: "enableSwitch"
                                anchors.right: parent.right
                                text: qsTr("Enable Keyboard Extension")
                                checked: root.model.serviceEnabled
                                onToggled: root.model.serviceEnabled = checked
                            }
                        }
                    }
                    FormField {
                        title: qsTr("Trigger shortcut")
                        labelWidth: 240
                        enabled: root.optionsEnabled
                        Item {
                            implicitHeight: triggerButton.implicitHeight
                            AbstractButton {
                                id: triggerButton
                                objectName: "triggerPicker"
                                Accessible.name: triggerLabel.text
                                anchors.right: parent.right
                                implicitWidth: triggerLabel.implicitWidth
                                implicitHeight: triggerLabel.implicitHeight
                                contentItem: DropMenuLabel {
                                    id: triggerLabel
                                    text: root.model.triggerLabel
                                }
                                onClicked: triggerMenu.popup(triggerButton, 0, triggerButton.height + 4)
                                KitMenu {
                                    id: triggerMenu
                                    objectName: "triggerMenu"
                                    Repeater {
                                        model: root.model.triggerOptions
                                        KitMenuItem {
                                            required property var modelData
                                            text: modelData.label
                                            checkable: true
                                            checked: root.model.shortcutKey === modelData.value
                                            onTriggered: root.model.shortcutKey = modelData.value
                                        }
                                    }
                                }
                            }
                        }
                    }
                    FormField {
                        title: qsTr("Save messages in conversation")
                        labelWidth: 240
                        enabled: root.optionsEnabled
                        Item {
                            implicitHeight: saveSwitch.implicitHeight
                            ToggleSwitch {
                                id: saveSwitch
                                objectName: "saveSwitch"
                                anchors.right: parent.right
                                text: qsTr("Save messages in conversation")
                                checked: root.model.saveMessagesInConversation
                                onToggled: root.model.saveMessagesInConversation = checked
                            }
                        }
                    }
                }
            }

            Text {
                objectName: "sessionNote"
                visible: !root.model.inlineTriggerAvailable
                Layout.fillWidth: true
                text: qsTr("The trigger shortcut is not available in this session: Velmora cannot hear keys pressed in other applications here.")
                font: Theme.footnote
                color: Theme.warning
                wrapMode: Text.WordWrap
            }

            // The two windows' combinations, where the desktop binds them (or a command must).
            DesktopShortcutNote {
                id: resultWindowShortcut
                objectName: "resultWindowShortcutNote"
                Layout.fillWidth: true
                action: "result-window"
            }
            DesktopShortcutNote {
                id: suggestionsShortcut
                objectName: "suggestionsShortcutNote"
                Layout.fillWidth: true
                action: "suggestions"
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    text: qsTr("How to use")
                    font: Theme.footnote
                    color: Theme.textSecondary
                    Layout.leftMargin: 4
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: help.implicitHeight + 24
                    radius: 8
                    color: Theme.primaryBackground
                    border.width: 1
                    border.color: Theme.controlBorderColor

                    ColumnLayout {
                        id: help
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.margins: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10

                        HelpLine {
                            symbol: "01.circle"
                            text: qsTr("Type **/chat prompt** in any input boxes of other app or web pages")
                        }
                        HelpLine {
                            objectName: "triggerHelp"
                            symbol: "02.circle"
                            text: qsTr("Press **%1** to trigger auto complete").arg(root.model.triggerLabel)
                        }
                        HelpLine {
                            symbol: "info.circle.fill"
                            text: qsTr("Please note that some applications and web pages may not support this feature")
                            secondary: true
                        }
                    }
                }
            }
        }
    }

    component HelpLine: RowLayout {
        property string symbol
        property string text
        readonly property string markedText: text
        property bool secondary: false
        Layout.fillWidth: true
        spacing: 8
        SymbolImage {
            Layout.alignment: Qt.AlignTop
            name: parent.symbol
            size: 16
            color: parent.secondary ? Theme.textSecondary : Theme.textPrimary
        }
        Text {
            id: line
            Layout.fillWidth: true
            // The texts mark bold type with double asterisks.
            text: parent.markedText.replace(/\*\*(.+?)\*\*/g, "<b>$1</b>")
            textFormat: Text.StyledText
            font: Theme.body
            color: parent.secondary ? Theme.textSecondary : Theme.textPrimary
            wrapMode: Text.WordWrap
        }
    }
}
