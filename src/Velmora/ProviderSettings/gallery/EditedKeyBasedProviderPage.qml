import QtQuick
import Velmora.ProviderSettings.Gallery

// A stored OpenAI provider: its name, key and two custom models.
EditorFrame {
    editor: ProviderGallery.storedProvider("OpenAI")
    frameHeight: 680
}
