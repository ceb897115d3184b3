import QtQuick
import Velmora.Theme
import Velmora.MCPSettings
import Velmora.MCPSettings.Gallery

// A paste of twelve servers asks first.
Rectangle {
    implicitWidth: 560
    implicitHeight: 420
    color: Theme.windowBackground
    MCPSettingsScreen {
        anchors.fill: parent
        viewModel: MCPGallery.pasting()
    }
}
