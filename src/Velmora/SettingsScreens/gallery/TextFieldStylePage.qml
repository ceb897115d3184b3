import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.SettingsScreens

// The padded, borderless text field on its rounded background.
Rectangle {
    implicitWidth: 420
    implicitHeight: column.implicitHeight + 48
    color: Theme.primaryBackground

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 12
        SettingsTextField { Layout.fillWidth: true; placeholderText: "Search" }
        SettingsTextField { Layout.fillWidth: true; text: "https://api.example.org/v1"; Accessible.name: "Base URL" }
    }
}
