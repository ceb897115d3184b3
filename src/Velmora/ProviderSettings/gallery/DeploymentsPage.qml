import QtQuick
import Velmora.ProviderSettings.Gallery

// A stored Azure resource with two deployments and the entry row.
EditorFrame {
    editor: ProviderGallery.storedProvider("Azure")
}
