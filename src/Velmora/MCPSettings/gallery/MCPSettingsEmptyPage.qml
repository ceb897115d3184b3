import QtQuick
import Velmora.Theme
import Velmora.MCPSettings
import Velmora.MCPSettings.Gallery

// The MCP page before any server is added: only the Add and Tools sections.
Rectangle {
    implicitWidth: 560
    implicitHeight: 420
    color: Theme.windowBackground
    MCPSettingsScreen {
        anchors.fill: parent
        viewModel: MCPGallery.noServers()
    }
}
