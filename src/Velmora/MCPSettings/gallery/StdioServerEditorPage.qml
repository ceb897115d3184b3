import QtQuick
import Velmora.MCPSettings
import Velmora.MCPSettings.Gallery

// The server editor for a stdio server run by npx with a token in its environment (dotted).
ScreenFrame {
    implicitHeight: 800
    page: Component { MCPServerSettingsScreen {} }
    properties: ({ editor: MCPGallery.editor("GitHub") })
}
