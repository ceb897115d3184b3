import QtQuick
import Velmora.ProviderSettings.Gallery

// Adding an OpenAI provider: key, custom domain, the Responses switch and the
// custom models, Save in the bar.
EditorFrame {
    editor: ProviderGallery.newProvider("openai")
}
