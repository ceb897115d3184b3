import QtQuick
import Velmora.LocalModels
import Velmora.LocalModels.Gallery

// The on-device models page before the first download.
LocalModelSettingScreen {
    implicitWidth: 540
    implicitHeight: 420
    downloader: LocalModelsGallery.downloader("empty")
    hub: LocalModelsGallery.silentHub()
    lookUpSizes: false
}
