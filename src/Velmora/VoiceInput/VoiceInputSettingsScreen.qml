import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.AutoCompletion
import Velmora.VoiceInput

// The settings window's "Voice Input" page: the permissions dictation needs,
// the recording shortcut, whether the transcript also stays on the
// clipboard, and the transcription model.
Rectangle {
    id: root

    property VoiceInputSettingsScreenModel model: VoiceInputSettingsScreenModel {}
    readonly property bool isAccessibilityPermissionGranted: accessibility.isPermissionGranted
    readonly property bool isMicrophonePermissionGranted: microphone.isPermissionGranted
    readonly property AccessibilityStatus accessibilityStatus: accessibility.status
    readonly property MicrophoneStatus microphoneStatus: microphone.status
    readonly property DesktopShortcutStatus desktopShortcutStatus: desktopShortcut.status

    objectName: "voiceInputSettingsScreen"
    implicitWidth: 600
    implicitHeight: column.implicitHeight + 40
    color: Theme.windowBackground

    TrackScreen { name: "VoiceInputSettingsScreen" }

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

            ColumnLayout {
                spacing: 2
                Text {
                    text: qsTr("Voice Input")
                    font: Theme.title3
                    color: Theme.textPrimary
                }
                Text {
                    text: qsTr("System-wide voice input")
                    font: Theme.footnote
                    color: Theme.textSecondary
                }
            }

            ColumnLayout {
                objectName: "permissionsSection"
                Layout.fillWidth: true
                spacing: 8
                AccessibilityStatusComponent { id: accessibility; objectName: "accessibilityRow" }
                MicrophoneStatusComponent { id: microphone; objectName: "microphoneRow" }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                FormSection {
                    objectName: "shortcutSection"
                    Layout.fillWidth: true
                    FormField {
                        title: qsTr("Recording Shortcut")
                        labelWidth: 240
                        Item {
                            implicitHeight: picker.implicitHeight
                            ShortcutKeyPicker {
                                id: picker
                                objectName: "shortcutPicker"
                                anchors.right: parent.right
                                label: qsTr("Recording Shortcut")
                                selection: root.model.shortcutKey
                                onEdited: (rawValue) => root.model.shortcutKey = rawValue
                            }
                        }
                    }
                }
                ColumnLayout {
                    Layout.leftMargin: 4
                    Layout.fillWidth: true
                    spacing: 5
                    Text {
                        Layout.fillWidth: true
                        text: qsTr("1. Press and release to start recording, press again to finish recording.")
                        font: Theme.footnote
                        color: Theme.textSecondary
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        Layout.fillWidth: true
                        text: qsTr("2. Or press and hold to start recording, release to finish recording.")
                        font: Theme.footnote
                        color: Theme.textSecondary
                        wrapMode: Text.WordWrap
                    }
                    DesktopShortcutNote {
                        id: desktopShortcut
                        objectName: "desktopShortcutNote"
                        Layout.fillWidth: true
                        action: "dictation"
                    }
                }
            }

            FormSection {
                objectName: "clipboardSection"
                Layout.fillWidth: true
                FormField {
                    title: qsTr("Copy transcript to clipboard")
                    labelWidth: 300
                    Item {
                        implicitHeight: clipboardSwitch.implicitHeight
                        ToggleSwitch {
                            id: clipboardSwitch
                            objectName: "clipboardSwitch"
                            anchors.right: parent.right
                            text: qsTr("Copy transcript to clipboard")
                            checked: root.model.copyToClipboard
                            onToggled: root.model.copyToClipboard = checked
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "modelSection"
                Layout.fillWidth: true
                spacing: 6

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 4
                    spacing: 8
                    Text {
                        text: qsTr("Model")
                        font: Theme.headline
                        color: Theme.textPrimary
                    }
                    Item { Layout.fillWidth: true }
                    AbstractButton {
                        id: providerButton
                        objectName: "providerPicker"
                        implicitWidth: providerLabel.implicitWidth
                        implicitHeight: providerLabel.implicitHeight
                        Accessible.name: qsTr("Provider")
                        contentItem: DropMenuLabel {
                            id: providerLabel
                            text: root.model.selectedProviderLabel
                        }
                        onClicked: providerMenu.popup(providerButton, 0, providerButton.height + 4)
                        KitMenu {
                            id: providerMenu
                            objectName: "providerMenu"
                            KitMenuItem {
                                text: qsTr("Select Provider")
                                reserveSymbol: true
                                checkable: true
                                checked: root.model.selectedProviderId === ""
                                onTriggered: root.model.selectedProviderId = ""
                            }
                            Repeater {
                                model: root.model.providers
                                KitMenuItem {
                                    required property var modelData
                                    text: modelData.name
                                    // A filled check marks the provider of the saved model.
                                    symbol: modelData.ownsSavedModel ? "checkmark.circle.fill" : ""
                                    reserveSymbol: true
                                    checkable: true
                                    checked: root.model.selectedProviderId === modelData.id
                                    // A new choice makes the rows again, this one with them: the
                                    // menu closes first, or nothing is left to close it.
                                    onTriggered: {
                                        const id = modelData.id
                                        providerMenu.close()
                                        root.model.selectedProviderId = id
                                    }
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: rows.implicitHeight
                    radius: 8
                    color: Theme.primaryBackground
                    border.width: 1
                    border.color: Theme.controlBorderColor

                    ColumnLayout {
                        id: rows
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 0
                        Repeater {
                            model: root.model.modelRows
                            AbstractButton {
                                id: row
                                required property var modelData
                                required property int index
                                objectName: "modelRow:" + modelData.model
                                Layout.fillWidth: true
                                implicitHeight: Math.max(40, content.implicitHeight + 14)
                                hoverEnabled: true
                                Accessible.name: modelData.title
                                onClicked: root.model.selectModel(modelData.providerId, modelData.model)
                                background: Rectangle {
                                    anchors.fill: parent
                                    anchors.margins: 3
                                    radius: 6
                                    color: row.down ? Theme.fillTertiary : row.hovered ? Theme.fillQuaternary : "transparent"
                                    Rectangle {
                                        visible: row.index > 0
                                        anchors.top: parent.top
                                        anchors.topMargin: -3
                                        anchors.left: parent.left
                                        anchors.right: parent.right
                                        anchors.leftMargin: 39
                                        height: 1
                                        color: Theme.separator
                                    }
                                }
                                contentItem: RowLayout {
                                    id: content
                                    spacing: 0
                                    Item {
                                        Layout.preferredWidth: 30
                                        Layout.leftMargin: 6
                                        Layout.preferredHeight: 16
                                        SymbolImage {
                                            anchors.centerIn: parent
                                            visible: row.modelData.selected
                                            name: "checkmark"
                                            size: 14
                                            color: Theme.accentColor
                                        }
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 1
                                        Text {
                                            Layout.fillWidth: true
                                            text: row.modelData.title
                                            textFormat: Text.PlainText
                                            font: Theme.body
                                            color: Theme.textPrimary
                                            elide: Text.ElideRight
                                        }
                                        Text {
                                            visible: text.length > 0
                                            Layout.fillWidth: true
                                            text: row.modelData.subtitle
                                            textFormat: Text.PlainText
                                            font: Theme.footnote
                                            color: Theme.textSecondary
                                            elide: Text.ElideRight
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
