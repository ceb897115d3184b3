import QtQuick
import Velmora.MCPSettings
import Velmora.MCPSettings.Gallery

// The tool provider list with the calendar and reminder providers, as the
// input bar's help sheet shows it (with Done).
ScreenFrame {
    implicitWidth: 440
    implicitHeight: 550
    page: Component { MCPListScreen { showsDone: true } }
    properties: ({ providers: MCPGallery.toolProviders() })
}
