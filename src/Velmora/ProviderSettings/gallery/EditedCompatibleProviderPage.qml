import QtQuick
import Velmora.ProviderSettings.Gallery

// A stored endpoint on this machine, with the address its chats go to.
EditorFrame {
    editor: ProviderGallery.storedProvider("Home server")
    frameHeight: 680
}
