import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.SpeechSettings
import Velmora.SpeechSettings.Gallery

// The Azure TTS page: with the own key and region, and through the vendor
// cloud (no key section), each with the service's voices by locale.
Rectangle {
    implicitWidth: layout.implicitWidth + 64
    implicitHeight: layout.implicitHeight + 64
    color: Theme.textBackground

    RowLayout {
        id: layout
        x: 32
        y: 32
        spacing: 32

        PageSection {
            title: "Own key, one voice picked"
            AzureTTSSettingScreen {
                implicitWidth: 560
                model: SpeechSettingsGallery.azure("key")
            }
        }
        PageSection {
            title: "Through the cloud"
            AzureTTSSettingScreen {
                implicitWidth: 560
                model: SpeechSettingsGallery.azure("cloud")
            }
        }
    }
}
