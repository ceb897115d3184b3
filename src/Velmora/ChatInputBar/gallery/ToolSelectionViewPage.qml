import QtQuick
import Velmora.Theme
import Velmora.MCPSettings
import Velmora.ChatInputBar
import Velmora.ChatInputBar.Gallery

// The tool choice as a form: the system tools (Calendar on) and the MCP
// section, one server that cannot be used (unfolded), and help.
Rectangle {
    id: page

    implicitWidth: 460
    implicitHeight: 560
    color: Theme.windowBackground

    InputBarSample { id: sample }

    ToolSelectionView {
        id: view
        anchors.fill: parent
        model: sample.toolSelection()
        unavailableExpanded: true
    }
}
