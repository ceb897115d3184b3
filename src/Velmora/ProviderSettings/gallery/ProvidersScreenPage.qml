import QtQuick
import Velmora.Theme
import Velmora.ProviderSettings
import Velmora.ProviderSettings.Gallery

// The providers page of the settings window with five stored providers.
Rectangle {
    implicitWidth: 650
    implicitHeight: 640
    color: Theme.windowBackground
    ProvidersListSettingsScreen {
        anchors.fill: parent
        viewModel: ProviderGallery.providersList()
    }
}
