import QtQuick
import Velmora.MCPSettings
import Velmora.MCPSettings.Gallery

// The server editor for a streamable-HTTP server that confirms every call.
ScreenFrame {
    implicitHeight: 800
    page: Component { MCPServerSettingsScreen {} }
    properties: ({ editor: MCPGallery.editor("Slack") })
}
