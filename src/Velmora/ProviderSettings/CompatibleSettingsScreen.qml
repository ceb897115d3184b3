import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ProviderSettings
import Velmora.Components

// The page of a provider at an address of the user's choosing: the base URL
// (with the address the chats will go to beneath it), an optional key and the
// header that carries it, the Responses switch of OpenAI-compatible servers,
// and whether the key may go to another machine over plain http.
ProviderEditorPage {
    id: page

    required property CompatibleProviderEditor endpointEditor
    editor: endpointEditor

    FormSection {
        Layout.fillWidth: true
        title: qsTr("General")

        FormField {
            labelWidth: 220
            visible: page.endpointEditor.editMode
            title: qsTr("Provider name")
            InputField {
                objectName: "providerNameField"
                value: page.endpointEditor.name
                Accessible.name: qsTr("Provider name")
                inputMethodHints: Qt.ImhNoPredictiveText
                onEdited: page.endpointEditor.name = text
            }
        }
        FormField {
            labelWidth: 220
            title: qsTr("Base URL")
            ColumnLayout {
                spacing: 4
                InputField {
                    objectName: "baseURLField"
                    Layout.fillWidth: true
                    placeholderText: "https://api.example.com/v1"
                    Accessible.name: qsTr("Base URL")
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
                    value: page.endpointEditor.baseURL
                    onEdited: page.endpointEditor.baseURL = text
                }
                EndpointCaption { url: page.endpointEditor.requestURL }
            }
        }
        FormField {
            labelWidth: 220
            visible: page.endpointEditor.showKey
            title: qsTr("Key (optional)")
            ApiKeyInput {
                objectName: "keyInput"
                title: qsTr("Key (optional)")
                onApiKeyChanged: if (apiKey !== page.endpointEditor.key) page.endpointEditor.key = apiKey
                Binding on apiKey { value: page.endpointEditor.key }
            }
        }
        FormField {
            labelWidth: 220
            visible: page.endpointEditor.showHeader
            title: qsTr("Authentication Header (optional)")
            InputField {
                objectName: "headerField"
                placeholderText: "Authorization"
                Accessible.name: qsTr("Authentication Header (optional)")
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                value: page.endpointEditor.authorizationHeader
                onEdited: page.endpointEditor.authorizationHeader = text
            }
        }
        SectionRow {
            visible: page.endpointEditor.showResponsesToggle
            RowLayout {
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Use Responses API")
                    font: Theme.body
                    color: Theme.textPrimary
                }
                ToggleSwitch {
                    objectName: "responsesSwitch"
                    text: qsTr("Use Responses API")
                    checked: page.endpointEditor.useResponsesAPI
                    onToggled: page.endpointEditor.useResponsesAPI = checked
                }
            }
        }
        SectionRow {
            visible: page.endpointEditor.showInsecureKeyToggle
            RowLayout {
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        Layout.fillWidth: true
                        text: qsTr("Send the key over http")
                        font: Theme.body
                        color: Theme.textPrimary
                    }
                    Text {
                        Layout.fillWidth: true
                        text: qsTr("For a server elsewhere on your network without https: the key then travels unencrypted, and anyone on the way can read it.")
                        font: Theme.caption
                        color: Theme.textSecondary
                        wrapMode: Text.Wrap
                    }
                }
                ToggleSwitch {
                    objectName: "insecureKeySwitch"
                    text: qsTr("Send the key over http")
                    checked: page.endpointEditor.allowInsecureSendKey
                    onToggled: page.endpointEditor.allowInsecureSendKey = checked
                }
            }
        }
    }
}
