import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.LocalModels
import Velmora.LocalModels.Gallery

// A model row in each of its states: not downloaded, downloaded (with the
// checkmark), running, paused and waiting.
Rectangle {
    id: root
    readonly property LocalModelDownloader manager: LocalModelsGallery.downloader("busy")

    implicitWidth: 520
    implicitHeight: card.implicitHeight + 48
    color: Theme.windowBackground

    Rectangle {
        id: card
        x: 24
        y: 24
        width: parent.width - 48
        implicitHeight: rows.implicitHeight
        radius: 8
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
        ColumnLayout {
            id: rows
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 12
            anchors.rightMargin: 8
            spacing: 0
            Repeater {
                model: ["Qwen/Qwen3-4B-GGUF", "Qwen/Qwen3-0.6B-GGUF", "bartowski/Llama-3.2-3B-Instruct-GGUF",
                        "bartowski/Phi-3.5-mini-instruct-GGUF", "bartowski/Mistral-7B-Instruct-v0.3-GGUF"]
                delegate: LocalModelDownloadView {
                    required property string modelData
                    Layout.fillWidth: true
                    modelId: modelData
                    downloader: root.manager
                    lookUpSize: false
                }
            }
        }
    }
}
