import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.MCPSettings

// The placeholder editor: empty (placeholder shown), filled, and a secret
// one dotted while it does not have the focus.
Rectangle {
    implicitWidth: 420
    implicitHeight: 240
    color: Theme.windowBackground

    ColumnLayout {
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 14
        PlaceholderTextEditor {
            Layout.fillWidth: true
            placeholder: "Authorization=Bearer xxxx"
        }
        PlaceholderTextEditor {
            Layout.fillWidth: true
            text: "-y\n@modelcontextprotocol/server-everything"
            accessibleName: "Arguments"
        }
        PlaceholderTextEditor {
            Layout.fillWidth: true
            secret: true
            accessibleName: "Environment"
            text: "GITHUB_TOKEN=ghp_1234\nDEBUG=1"
            maskedText: "GITHUB_TOKEN=\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\nDEBUG=\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"
        }
    }
}
