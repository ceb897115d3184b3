import QtQuick
import Velmora.ImageGeneration
import Velmora.ImageGeneration.Gallery

// The image generation screen with a history of generations of one, two and
// three images and a user message.
ImageGenerationScreen {
    implicitWidth: 1000
    implicitHeight: 820
    readonly property bool pendingContent: !ready
    property bool ready: false
    viewModel: ImageGenerationSample.newViewModel("history")
    panelModel: ImageGenerationSample.newPanel()
    Timer { interval: 700; running: true; onTriggered: parent.ready = true }
}
