import QtQuick
import Velmora.Shell

// The settings window's content with the Providers page selected.
Item {
    implicitWidth: 720
    implicitHeight: 600

    SettingsContent {
        anchors.fill: parent
        tabs: SettingsTabs { selectedTab: "providers" }
    }
}
