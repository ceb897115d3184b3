import QtQuick
import Velmora.LocalModels
import Velmora.LocalModels.Gallery

// The on-device models page: three models on disk, four downloads under way.
LocalModelSettingScreen {
    implicitWidth: 540
    implicitHeight: 600
    downloader: LocalModelsGallery.downloader("busy")
    hub: LocalModelsGallery.silentHub()
    lookUpSizes: false
}
