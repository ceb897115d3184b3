import QtQuick
import Velmora.SettingsScreens
import Velmora.SettingsScreens.Gallery

// The General page of a reader of French and English.
GeneralSettingsScreen {
    implicitWidth: 600
    implicitHeight: 520
    model: SettingsScreensGallery.generalSettings(false)
}
