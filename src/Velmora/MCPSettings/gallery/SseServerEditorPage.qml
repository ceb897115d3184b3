import QtQuick
import Velmora.MCPSettings
import Velmora.MCPSettings.Gallery

// The server editor for a server reached over server-sent events, switched off, with an authorization header (dotted).
ScreenFrame {
    implicitHeight: 800
    page: Component { MCPServerSettingsScreen {} }
    properties: ({ editor: MCPGallery.editor("Browser") })
}
