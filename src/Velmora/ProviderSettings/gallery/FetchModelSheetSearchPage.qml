import QtQuick
import Velmora.ProviderSettings.Gallery

// The model-fetch sheet with a search that matches nothing.
EditorFrame {
    editor: ProviderGallery.withRemoteModels("claude")
    frameHeight: 560
}
