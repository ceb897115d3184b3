import QtQuick
import Velmora.LocalModels
import Velmora.LocalModels.Gallery

// The model browser searching "gemma" while the hub does not answer: the
// catalogue's matches.
LocalModelSettingScreen {
    id: root
    implicitWidth: 620
    implicitHeight: 560
    downloader: LocalModelsGallery.downloader("busy")
    hub: LocalModelsGallery.silentHub()
    lookUpSizes: false
    showFetchModelSheet: true
    Timer {
        interval: 1
        running: true
        onTriggered: {
            root.browser.debounceMs = 0
            root.browser.sheet.keyword = "gemma"
        }
    }
}
