import QtQuick
import Velmora.ProviderSettings.Gallery

// The model-fetch sheet over an edited provider: eight remote models, two of
// them chosen.
EditorFrame {
    editor: ProviderGallery.withRemoteModels("")
    frameHeight: 680
}
