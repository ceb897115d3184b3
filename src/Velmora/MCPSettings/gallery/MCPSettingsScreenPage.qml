import QtQuick
import Velmora.Theme
import Velmora.MCPSettings
import Velmora.MCPSettings.Gallery

// The MCP page of the settings window with five servers of every transport,
// some switched off.
Rectangle {
    implicitWidth: 560
    implicitHeight: 600
    color: Theme.windowBackground
    MCPSettingsScreen {
        anchors.fill: parent
        viewModel: MCPGallery.servers()
    }
}
