import QtQuick
import Velmora.SettingsScreens
import Velmora.SettingsScreens.Gallery

// The Menubar page with translation, the casual chat and one conversation in
// the menu bar, two of them with a key combination.
MenubarSettingsScreen {
    implicitWidth: 600
    implicitHeight: 480
    model: SettingsScreensGallery.menubarSettings()
}
