import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// Form rows and the API-key field in the wide and the compact layout.
Rectangle {
    implicitWidth: 760
    implicitHeight: layout.implicitHeight + 64
    color: Theme.windowBackground

    RowLayout {
        id: layout
        x: 32
        y: 32
        spacing: 32

        ColumnLayout {
            Layout.preferredWidth: 420
            Layout.alignment: Qt.AlignTop
            spacing: 16
            Text { text: "Regular"; font: Theme.footnote; color: Theme.textTertiary }
            FormSection {
                title: "General"
                Layout.fillWidth: true
                FormField { title: "Username"; InputField { placeholderText: "Enter username"; text: "ada" } }
                FormField { title: "Email"; InputField { placeholderText: "Enter email" } }
                FormField { title: "Key (optional)"; ApiKeyInput { title: "Key (optional)" } }
                FormField { title: "Key"; ApiKeyInput { apiKey: "sk-test-1234" } }
                FormField {
                    label: Component {
                        Row {
                            spacing: 4
                            Text { text: "Custom Label"; font: Theme.body; color: Theme.textPrimary }
                            SymbolImage { name: "star"; size: 11; color: Theme.textSecondary; anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                    InputField { placeholderText: "Enter value" }
                }
            }
        }

        ColumnLayout {
            Layout.preferredWidth: 240
            Layout.alignment: Qt.AlignTop
            spacing: 16
            Text { text: "Compact"; font: Theme.footnote; color: Theme.textTertiary }
            FormSection {
                title: "General"
                horizontalSizeClass: "compact"
                Layout.fillWidth: true
                FormField { title: "Provider name"; horizontalSizeClass: "compact"; InputField { text: "My server"; Accessible.name: "Provider name" } }
                FormField { title: "Base URL"; horizontalSizeClass: "compact"; InputField { placeholderText: "https://" } }
                FormField { title: "Key (optional)"; horizontalSizeClass: "compact"; ApiKeyInput { title: "Key (optional)"; apiKey: "sk-test" ; isSecured: false } }
            }
        }
    }
}
