import QtQuick
import Velmora.MCPSettings

// What tools and MCP are for.
ScreenFrame {
    implicitWidth: 440
    implicitHeight: 480
    page: Component { ProvidersHelpScreen {} }
}
