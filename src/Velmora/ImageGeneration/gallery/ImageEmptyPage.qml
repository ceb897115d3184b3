import QtQuick
import Velmora.ImageGeneration
import Velmora.ImageGeneration.Gallery

// The image generation screen before the first generation.
ImageGenerationScreen {
    implicitWidth: 900
    implicitHeight: 600
    viewModel: ImageGenerationSample.newViewModel("empty")
    panelModel: ImageGenerationSample.newPanel()
}
