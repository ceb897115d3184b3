import QtQuick
import Velmora.MCPSettings.Gallery

// The MCP library: two servers the cloud service offers and the empty
// "Cloud" section. Its menus do nothing.
ScreenFrame {
    implicitWidth: 520
    implicitHeight: 320
    page: Component { MCPLibraryScreen {} }
}
