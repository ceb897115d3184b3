import QtQuick
import Velmora.Theme
import Velmora.SettingsScreens

// The tabbed settings window on its General tab (a page this build lacks
// says so).
SettingsScreen {
}
