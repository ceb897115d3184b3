import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.ChatScreen
import Velmora.ImageGeneration

// The controls of a generation: the image model (only models that make
// images), the prompt, and Generate. Both choices are remembered. While a
// generation runs the panel takes no input and the button says so.
Rectangle {
    id: root

    property bool isGenerating: false
    property ImageGenerationPanelModel panel: ImageGenerationPanelModel {}
    signal generate(string prompt, string model, string providerId)

    implicitWidth: 220
    color: Theme.secondaryBackground

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 12
        spacing: 0
        enabled: !root.isGenerating

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: content.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            // Positioners, not layouts: the prompt box's height follows its text,
            // which is laid out again while the panel takes its width, and a
            // layout that is arranging then misses the change.
            Column {
                id: content
                x: 12
                width: parent.width - 24
                spacing: 16

                AbstractButton {
                    objectName: "modelMenuButton"
                    width: parent.width
                    implicitHeight: menuLabel.implicitHeight
                    Accessible.name: qsTr("Select Model")
                    onClicked: modelMenu.popup(this, 0, height + 4)
                    contentItem: DropMenuLabel {
                        id: menuLabel
                        text: root.panel.displayName
                        insertSpacer: true
                    }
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

                Text {
                    objectName: "noDrawingModelNote"
                    visible: text.length > 0
                    width: parent.width
                    text: root.panel.noDrawingModelNote
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.footnote
                    color: Theme.textSecondary
                }

                Column {
                    width: parent.width
                    spacing: 6
                    Text {
                        text: qsTr("Prompt")
                        font: Theme.body
                        color: Theme.textPrimary
                    }
                    ControlOutline {
                        objectName: "promptBox"
                        width: parent.width
                        // From 110 high it grows with the text to about 20 lines, then scrolls.
                        height: Math.max(110, Math.min(editor.textArea.contentHeight + 18, 20 * 18 + 16))
                        PlainTextEditor {
                            id: editor
                            objectName: "promptEditor"
                            anchors.fill: parent
                            inset: Qt.size(12, 8)
                            text: root.panel.prompt
                            placeholderText: qsTr("Describe the image")
                            textArea.font: Theme.body
                            textArea.color: Theme.textPrimary
                            textArea.onTextChanged: root.panel.prompt = textArea.text
                        }
                    }
                }
            }
        }

        LinearButton {
            objectName: "generateButton"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 8
            Layout.bottomMargin: 16
            text: root.isGenerating ? qsTr("Generating") : qsTr("Generate")
            onClicked: root.generate(root.panel.prompt, root.panel.selectedModel, root.panel.selectedProviderId)
            StrokeProgress {
                visible: root.isGenerating
                width: 14
                height: 14
                anchors.verticalCenter: parent.verticalCenter
                x: parent.width / 2 - 52
                strokeColor: Theme.textTertiary
                progressColor: Theme.textTertiary
            }
        }
    }
}
