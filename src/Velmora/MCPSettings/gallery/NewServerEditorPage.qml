import QtQuick
import Velmora.MCPSettings
import Velmora.MCPSettings.Gallery

// The server editor right after "Manual": no name yet, stdio, nothing filled in.
ScreenFrame {
    implicitHeight: 800
    page: Component { MCPServerSettingsScreen {} }
    properties: ({ editor: MCPGallery.newServer() })
}
