import QtQuick
import Velmora.ProviderSettings.Gallery

// Adding an OpenAI-compatible endpoint.
EditorFrame {
    editor: ProviderGallery.newProvider("openaiCompatible")
}
