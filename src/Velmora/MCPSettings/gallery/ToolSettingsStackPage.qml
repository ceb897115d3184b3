import QtQuick
import Velmora.Theme
import Velmora.MCPSettings
import Velmora.MCPSettings.Gallery

// The compact MCP servers page with the five sample servers.
Rectangle {
    implicitWidth: 480
    implicitHeight: 560
    color: Theme.windowBackground
    ToolSettingsStack {
        anchors.fill: parent
        viewModel: MCPGallery.servers()
    }
}
