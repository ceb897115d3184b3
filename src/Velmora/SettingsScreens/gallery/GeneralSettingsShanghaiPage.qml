import QtQuick
import Velmora.SettingsScreens
import Velmora.SettingsScreens.Gallery

// The General page in Shanghai: the region note (in Chinese in every
// language) and the network section.
GeneralSettingsScreen {
    implicitWidth: 600
    implicitHeight: 640
    model: SettingsScreensGallery.generalSettings(true)
}
