import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.ChatScreen
import Velmora.SettingsScreens

// The General page: chat defaults, display, the voice-recognition language
// and, where it is offered, the network section. Every change is stored at
// once.
Rectangle {
    id: root

    property GeneralSettingsModel model: GeneralSettingsModel {}

    objectName: "generalSettingsScreen"
    implicitWidth: 600
    implicitHeight: 560
    color: Theme.windowBackground

    TrackScreen { name: "GeneralSettingsScreen" }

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
            spacing: 20

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                FormSection {
                    Layout.fillWidth: true
                    title: qsTr("Chat")
                    FormField {
                        title: qsTr("Default Model")
                        Item {
                            implicitHeight: modelButton.implicitHeight
                            AbstractButton {
                                id: modelButton
                                objectName: "defaultModelButton"
                                anchors.right: parent.right
                                width: Math.min(implicitWidth, parent.width)
                                implicitWidth: modelRow.implicitWidth
                                implicitHeight: 28
                                hoverEnabled: true
                                // Read with the model it shows.
                                Accessible.name: root.model.defaultModel.length > 0
                                                 ? qsTr("Default Model") + ", " + root.model.defaultModel
                                                 : qsTr("Default Model")
                                contentItem: RowLayout {
                                    id: modelRow
                                    spacing: 6
                                    Text {
                                        Layout.fillWidth: true
                                        text: root.model.defaultModel
                                        textFormat: Text.PlainText
                                        font: Theme.body
                                        color: Theme.textSecondary
                                        elide: Text.ElideMiddle
                                        horizontalAlignment: Text.AlignRight
                                    }
                                    SymbolImage {
                                        name: "chevron.up.chevron.down"
                                        size: 11
                                        color: Theme.textSecondary
                                        Layout.rightMargin: 5
                                    }
                                }
                                onClicked: modelMenu.popup(modelButton, 0, modelButton.height + 4)
                                ProviderModelSelectionMenu {
                                    id: modelMenu
                                    objectName: "modelMenu"
                                    selectedModel: root.model.defaultModel
                                    selectedProviderId: root.model.defaultProviderID
                                    onPicked: (providerId, model) => root.model.chooseModel(providerId, model)
                                }
                            }
                        }
                    }
                    FormField {
                        title: qsTr("Default Chat")
                        PickerCell {
                            objectName: "defaultChatPicker"
                            options: root.model.newChatOptions
                            value: root.model.defaultNewChat
                            onChosen: value => root.model.defaultNewChat = value
                        }
                    }
                    FormField {
                        title: qsTr("Context Messages")
                        PickerCell {
                            objectName: "contextPicker"
                            options: root.model.contextMessageOptions
                            value: root.model.defaultContextMessages
                            onChosen: value => root.model.defaultContextMessages = value
                        }
                    }
                }
                Text {
                    objectName: "regionNote"
                    visible: root.model.showRegionNote
                    Layout.leftMargin: 8
                    Layout.fillWidth: true
                    textFormat: Text.StyledText
                    text: qsTr("The models you can use are limited in your region. <a href=\"%1\">Learn more</a>").arg(root.model.regionNoteURL)
                    linkColor: Theme.link
                    font: Theme.footnote
                    color: Theme.textSecondary
                    wrapMode: Text.WordWrap
                    onLinkActivated: link => Qt.openUrlExternally(link)
                }
            }

            FormSection {
                Layout.fillWidth: true
                title: qsTr("Display")
                FormField {
                    title: qsTr("Font Size")
                    PickerCell {
                        objectName: "fontSizePicker"
                        options: root.model.fontSizeOptions
                        value: root.model.fontSize
                        onChosen: value => root.model.fontSize = value
                    }
                }
                FormField {
                    title: qsTr("Render Markdown")
                    SwitchCell {
                        objectName: "markdownSwitch"
                        text: qsTr("Render Markdown")
                        checked: root.model.renderMarkdown
                        onToggled: root.model.renderMarkdown = checked
                    }
                }
            }

            FormSection {
                Layout.fillWidth: true
                title: qsTr("Voice Recognition")
                FormField {
                    title: qsTr("Language")
                    PickerCell {
                        objectName: "languagePicker"
                        options: root.model.languageOptions
                        value: root.model.whisperLanguage
                        onChosen: value => root.model.whisperLanguage = value
                    }
                }
            }

            ColumnLayout {
                objectName: "networkSection"
                visible: root.model.showNetworkSection
                Layout.fillWidth: true
                spacing: 6
                FormSection {
                    Layout.fillWidth: true
                    title: qsTr("Network")
                    FormField {
                        title: qsTr("DNS Over HTTPS")
                        SwitchCell {
                            objectName: "dohSwitch"
                            text: qsTr("DNS Over HTTPS")
                            checked: root.model.useDoH
                            onToggled: root.model.useDoH = checked
                        }
                    }
                    FormField {
                        title: qsTr("HTTPS Proxy")
                        InputField {
                            id: proxyField
                            objectName: "proxyField"
                            width: parent.width
                            placeholderText: "https://host:port"
                            text: root.model.httpsProxy
                            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                            // Stored when the typing is done: a password in the
                            // address goes to the keyring, once.
                            onEditingFinished: root.model.httpsProxy = text
                        }
                    }
                }
                Text {
                    objectName: "proxyError"
                    visible: root.model.proxyError.length > 0
                    Layout.leftMargin: 8
                    Layout.fillWidth: true
                    text: root.model.proxyError
                    textFormat: Text.PlainText
                    font: Theme.footnote
                    color: Theme.destructive
                    wrapMode: Text.WordWrap
                }
            }
        }
    }

    component PickerCell: Item {
        property alias options: picker.options
        property alias value: picker.value
        signal chosen(var value)
        implicitHeight: picker.implicitHeight
        SettingsPicker {
            id: picker
            anchors.right: parent.right
            onChosen: value => parent.chosen(value)
        }
    }
    component SwitchCell: Item {
        property alias text: toggle.text
        property alias checked: toggle.checked
        signal toggled()
        implicitHeight: toggle.implicitHeight
        ToggleSwitch {
            id: toggle
            anchors.right: parent.right
            onToggled: parent.toggled()
        }
    }
}
