import QtQuick
import Velmora.Theme
import Velmora.ProviderSettings
import Velmora.ProviderSettings.Gallery

// The providers tab of the tabbed settings window, the first provider selected.
Rectangle {
    implicitWidth: 700
    implicitHeight: 600
    color: Theme.windowBackground
    SettingsProviderView {
        anchors.fill: parent
        viewModel: ProviderGallery.providerSection()
    }
}
