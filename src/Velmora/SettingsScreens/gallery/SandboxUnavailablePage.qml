import QtQuick
import Velmora.Theme
import Velmora.SettingsScreens
import Velmora.SettingsScreens.Gallery

// The sandbox notice laid over a settings page.
Item {
    implicitWidth: 600
    implicitHeight: 480
    GeneralSettingsScreen {
        anchors.fill: parent
        model: SettingsScreensGallery.generalSettings(false)
    }
    SandboxUnavailableView {}
}
