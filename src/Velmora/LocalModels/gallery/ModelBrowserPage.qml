import QtQuick
import Velmora.LocalModels
import Velmora.LocalModels.Gallery

// The model browser over the on-device models page: the catalogue with the
// downloaded models, their checkmarks and the running downloads.
LocalModelSettingScreen {
    implicitWidth: 620
    implicitHeight: 560
    downloader: LocalModelsGallery.downloader("busy")
    hub: LocalModelsGallery.silentHub()
    lookUpSizes: false
    showFetchModelSheet: true
}
