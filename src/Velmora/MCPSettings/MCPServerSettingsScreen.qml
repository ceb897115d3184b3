import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets
import Velmora.Components
import Velmora.ProviderSettings
import Velmora.MCPSettings

// The editor of one MCP server, pushed on the servers page's navigation
// stack. Every change goes into the server at once; leaving the page saves it
// (or drops a new one that was left without a usable configuration).
Item {
    id: page

    required property MCPServerEditor editor

    property string navigationTitle: editor.title
    // A save that fails keeps the page, showing why. A page that goes without
    // being left saves as it goes; one left already asks the keyring no more.
    property bool leavingTried: false
    function leaving() {
        leavingTried = true
        return editor.leave()
    }
    Component.onDestruction: if (!leavingTried) editor.leave()

    TrackScreen { name: "MCPServerSettingsScreen" }

    readonly property bool remote: editor.type === "sse" || editor.type === "http"

    Flickable {
        id: flick
        objectName: "serverForm"
        anchors.fill: parent
        contentWidth: width
        contentHeight: form.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
        // A click outside a field ends its editing. The handler is the
        // Flickable's own: one on the page would never see a press, as the
        // Flickable above it takes every press the fields leave.
        TapHandler { onTapped: page.forceActiveFocus() }

        ColumnLayout {
            id: form
            width: Math.min(flick.width - 48, 600)
            x: (flick.width - width) / 2
            y: 20
            spacing: 20

            FormSection {
                Layout.fillWidth: true
                SectionRow {
                    verticalPadding: 4
                    RowLayout {
                        spacing: 10
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("Have a configuration?")
                            font: Theme.body
                            color: Theme.textPrimary
                            elide: Text.ElideRight
                        }
                        PlainRowButton {
                            objectName: "importButton"
                            text: qsTr("Parse config from clipboard")
                            onClicked: page.editor.importFromPasteboard()
                        }
                    }
                }
            }

            FormSection {
                Layout.fillWidth: true
                FormField {
                    title: qsTr("Tool Name")
                    InputField {
                        objectName: "nameField"
                        value: page.editor.name
                        Accessible.name: qsTr("Tool Name")
                        inputMethodHints: Qt.ImhNoPredictiveText
                        onEdited: page.editor.name = text
                    }
                }
                FormField {
                    title: qsTr("Enable this tool")
                    Item {
                        implicitHeight: enableSwitch.implicitHeight
                        ToggleSwitch {
                            id: enableSwitch
                            objectName: "enableSwitch"
                            anchors.right: parent.right
                            text: qsTr("Enable this tool")
                            checked: page.editor.isON
                            onToggled: page.editor.isON = checked
                        }
                    }
                }
                FormField {
                    title: qsTr("Run confirmation")
                    Item {
                        implicitHeight: confirmButton.implicitHeight
                        AbstractButton {
                            id: confirmButton
                            objectName: "confirmationPicker"
                            anchors.right: parent.right
                            implicitWidth: confirmLabel.implicitWidth
                            implicitHeight: confirmLabel.implicitHeight
                            Accessible.name: qsTr("Run confirmation")
                            contentItem: DropMenuLabel {
                                id: confirmLabel
                                text: page.editor.needConfirm === "every_time" ? qsTr("confirm every time")
                                                                               : qsTr("No confirmation")
                            }
                            onClicked: confirmMenu.popup(confirmButton, 0, confirmButton.height + 4)
                            KitMenu {
                                id: confirmMenu
                                Repeater {
                                    model: [{ label: qsTr("confirm every time"), value: "every_time" },
                                            { label: qsTr("No confirmation"), value: "" }]
                                    KitMenuItem {
                                        required property var modelData
                                        text: modelData.label
                                        checkable: true
                                        checked: page.editor.needConfirm === modelData.value
                                        onTriggered: page.editor.needConfirm = modelData.value
                                    }
                                }
                            }
                        }
                    }
                }
            }

            FormSection {
                Layout.fillWidth: true
                FormField {
                    title: qsTr("Server Type")
                    Item {
                        implicitHeight: types.implicitHeight
                        RowLayout {
                            id: types
                            anchors.right: parent.right
                            spacing: 18
                            Repeater {
                                // The labels are the stored values.
                                model: ["stdio", "sse", "http"]
                                RadioOption {
                                    required property string modelData
                                    objectName: "type:" + modelData
                                    text: modelData
                                    checked: page.editor.type === modelData
                                    onClicked: page.editor.type = modelData
                                }
                            }
                        }
                    }
                }
            }

            // sse and http: the address and the headers.
            FormSection {
                visible: page.remote
                Layout.fillWidth: true
                title: qsTr("URL")
                SectionRow {
                    InputField {
                        objectName: "urlField"
                        value: page.editor.type === "http" ? page.editor.http : page.editor.sse
                        placeholderText: "https://"
                        Accessible.name: qsTr("URL")
                        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
                        onEdited: {
                            if (page.editor.type === "http")
                                page.editor.http = text
                            else
                                page.editor.sse = text
                        }
                    }
                }
            }
            FormSection {
                visible: page.remote
                Layout.fillWidth: true
                title: qsTr("Header")
                SectionRow {
                    PlaceholderTextEditor {
                        objectName: "headerEditor"
                        accessibleName: qsTr("Headers")
                        readonly property string shown: page.editor.type === "http" ? page.editor.httpHeader
                                                                                    : page.editor.sseHeader
                        text: shown
                        placeholder: "Authorization=Bearer xxxx"
                        secret: true
                        maskedText: page.editor.masked(shown)
                        onEdited: text => {
                            if (page.editor.type === "http")
                                page.editor.httpHeader = text
                            else
                                page.editor.sseHeader = text
                        }
                    }
                }
            }

            // stdio, and any type this editor does not know.
            FormSection {
                visible: !page.remote
                Layout.fillWidth: true
                title: qsTr("Command")
                SectionRow {
                    InputField {
                        objectName: "commandField"
                        value: page.editor.command
                        placeholderText: "npx"
                        Accessible.name: qsTr("Command")
                        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                        font: Theme.monoFont(Theme.body.pixelSize)
                        onEdited: page.editor.command = text
                    }
                }
            }
            FormSection {
                visible: !page.remote
                Layout.fillWidth: true
                title: qsTr("Arguments")
                SectionRow {
                    PlaceholderTextEditor {
                        objectName: "argumentsEditor"
                        accessibleName: qsTr("Arguments")
                        text: page.editor.argument
                        placeholder: qsTr("One argument per line")
                        onEdited: text => page.editor.argument = text
                    }
                }
            }
            FormSection {
                visible: !page.remote
                Layout.fillWidth: true
                title: qsTr("Environments")
                SectionRow {
                    PlaceholderTextEditor {
                        objectName: "environmentEditor"
                        accessibleName: qsTr("Environment")
                        text: page.editor.environment
                        placeholder: "Key=Value"
                        secret: true
                        maskedText: page.editor.masked(page.editor.environment)
                        onEdited: text => page.editor.environment = text
                    }
                }
            }

            FormSection {
                Layout.fillWidth: true
                SectionRow {
                    verticalPadding: 4
                    RowLayout {
                        spacing: 10
                        PlainRowButton {
                            objectName: "validateButton"
                            text: qsTr("Validate configuration")
                            enabled: !page.editor.validating
                            onClicked: page.editor.validateConfiguration()
                        }
                        Item { Layout.fillWidth: true }
                        StrokeProgress {
                            visible: page.editor.validating
                            implicitWidth: 16
                            implicitHeight: 16
                            strokeWidth: 2
                            padding: 0
                            Layout.alignment: Qt.AlignVCenter
                        }
                        Text {
                            objectName: "validatingText"
                            visible: page.editor.validating
                            text: qsTr("Validating ...")
                            font: Theme.body
                            color: Theme.textSecondary
                        }
                    }
                }
            }
        }
    }

    AlertDialog {
        objectName: "editorAlert"
        title: page.editor.errorMessage
        shown: page.editor.showErrorAlert
        onClosed: page.editor.showErrorAlert = false
    }
}
