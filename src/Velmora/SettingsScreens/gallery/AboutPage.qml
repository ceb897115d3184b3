import QtQuick
import Velmora.Theme
import Velmora.SettingsScreens

// The About sheet's content.
Rectangle {
    implicitWidth: 360
    implicitHeight: 220
    color: Theme.primaryBackground
    AboutScreen { anchors.fill: parent }
}
