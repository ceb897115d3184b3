import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components
import Velmora.ChatScreen
import Velmora.ImageGeneration

// The one-row form of the generation controls: the model as its icon (a
// menu of the models that make images), a prompt field growing from one to
// five lines, and a round Send button. It shares the prompt and the chosen
// model with the panel (the same two settings). Send needs a prompt of at
// least one character (blanks count) and no generation running; the field
// itself sends nothing.
Item {
    id: root

    property bool isGenerating: false
    property ImageGenerationPanelModel panel: ImageGenerationPanelModel {}
    signal generate(string prompt, string model, string providerId)

    implicitWidth: 560
    implicitHeight: row.implicitHeight + 20

    Row {
        id: row
        x: 16
        y: 10
        width: parent.width - 32
        spacing: 8

        AbstractButton {
            objectName: "modelIconButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 38
            height: 38
            Accessible.name: qsTr("Select Model")
            enabled: !root.isGenerating
            onClicked: modelMenu.popup(this, 0, height + 4)
            contentItem: ModelIconView { model: root.panel.selectedModel }
            background: Item {}
            ProviderModelSelectionMenu {
                id: modelMenu
                objectName: "modelMenu"
                capability: "imagen"
                emptyText: qsTr("No provider lists a model that draws images")
                selectedModel: root.panel.selectedModel
                selectedProviderId: root.panel.selectedProviderId
                onPicked: (providerId, model) => root.panel.select(providerId, model)
            }
        }

        ControlOutline {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 38 - send.width - 2 * parent.spacing
            height: field.implicitHeight + 16
            cornerRadius: 16
            AutoGrowingTextField {
                id: field
                objectName: "promptField"
                x: 12
                y: 8
                width: parent.width - 24
                enabled: !root.isGenerating
                placeholder: qsTr("Type prompt")
                reserveLines: 1
                maxGrowLines: 5
                text: root.panel.prompt
                onTextChanged: if (root.panel.prompt !== text) root.panel.prompt = text
            }
        }

        IconButton {
            id: send
            objectName: "sendButton"
            anchors.verticalCenter: parent.verticalCenter
            enabled: root.panel.prompt.length > 0 && !root.isGenerating
            Accessible.name: qsTr("Send")
            onClicked: root.generate(root.panel.prompt, root.panel.selectedModel, root.panel.selectedProviderId)
            contentItem: Item {
                implicitWidth: 22
                implicitHeight: 22
                SymbolImage {
                    anchors.centerIn: parent
                    visible: !root.isGenerating
                    name: "arrow.up"
                    size: 14
                    color: send.enabled ? "white" : Theme.textTertiary
                }
                StrokeProgress {
                    anchors.centerIn: parent
                    visible: root.isGenerating
                    width: 16
                    height: 16
                    strokeColor: Theme.textTertiary
                    progressColor: "white"
                }
            }
        }
    }
}
