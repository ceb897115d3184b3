import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ProviderSettings
import Velmora.Components

// The page of a provider reached with an API key at its vendor's service:
// the key, a custom domain and the Responses switch where the vendor has
// them, and the deployments of Azure and Volcano.
ProviderEditorPage {
    id: page

    required property KeyBasedProviderEditor keyEditor
    editor: keyEditor

    FormSection {
        Layout.fillWidth: true
        title: qsTr("General")

        FormField {
            visible: page.keyEditor.editMode
            title: qsTr("Provider name")
            InputField {
                objectName: "providerNameField"
                value: page.keyEditor.name
                Accessible.name: qsTr("Provider name")
                inputMethodHints: Qt.ImhNoPredictiveText
                onEdited: page.keyEditor.name = text
            }
        }
        FormField {
            title: qsTr("Key")
            ApiKeyInput {
                id: keyInput
                objectName: "keyInput"
                onApiKeyChanged: if (apiKey !== page.keyEditor.key) page.keyEditor.key = apiKey
                Binding on apiKey { value: page.keyEditor.key }
            }
        }
        FormField {
            visible: page.keyEditor.showCustomDomain
            title: qsTr("Custom domain")
            ColumnLayout {
                spacing: 4
                InputField {
                    objectName: "customDomainField"
                    Layout.fillWidth: true
                    placeholderText: "https://"
                    Accessible.name: "https://"
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
                    value: page.keyEditor.customDomain
                    onEdited: page.keyEditor.customDomain = text
                }
                EndpointCaption { url: page.keyEditor.requestURL }
            }
        }
        SectionRow {
            visible: page.keyEditor.showResponsesToggle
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
                    checked: page.keyEditor.useResponsesAPI
                    onToggled: page.keyEditor.useResponsesAPI = checked
                }
            }
        }
    }

    DeploymentsSection {
        Layout.fillWidth: true
        editor: page.keyEditor
    }
}
