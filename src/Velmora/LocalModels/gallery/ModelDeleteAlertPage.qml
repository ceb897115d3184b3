import QtQuick
import Velmora.Theme
import Velmora.LocalModels
import Velmora.LocalModels.Gallery

// The confirmation a downloaded model's Delete button asks for.
Rectangle {
    implicitWidth: 520
    implicitHeight: 260
    color: Theme.windowBackground
    LocalModelDownloadView {
        id: row
        x: 24
        y: 24
        width: parent.width - 48
        modelId: "Qwen/Qwen3-0.6B-GGUF"
        downloader: LocalModelsGallery.downloader("busy")
        lookUpSize: false
    }
    // Once the page has its window, where the alert opens.
    Timer {
        interval: 1
        running: true
        onTriggered: row.row.requestDelete()
    }
}
