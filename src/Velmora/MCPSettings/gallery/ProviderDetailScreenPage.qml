import QtQuick
import Velmora.MCPSettings
import Velmora.MCPSettings.Gallery

// The calendar tool provider: its description and its tools.
ScreenFrame {
    implicitWidth: 440
    implicitHeight: 600
    page: Component { ProviderDetailScreen {} }
    properties: ({ detail: MCPGallery.toolProviders().detail(0) })
}
