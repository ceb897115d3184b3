import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// A screen in its compact and its regular navigation layout, and the static
// new-conversation form.
Rectangle {
    implicitWidth: 900
    implicitHeight: page.implicitHeight + 48
    color: Theme.windowBackground

    ColumnLayout {
        id: page
        x: 24
        y: 24
        width: 852
        spacing: 20

        RowLayout {
            Layout.fillWidth: true
            spacing: 20
            Rectangle {
                implicitWidth: 300; implicitHeight: 220; radius: 10; clip: true
                color: Theme.windowBackground; border.width: 1; border.color: Theme.controlBorderColor
                NavigationPreview {
                    anchors.fill: parent
                    horizontalSizeClass: "compact"
                    sidebarTitle: "Preview"
                    title: "Example"
                    FormSection {
                        width: parent.width
                        title: "Example Section"
                        horizontalSizeClass: "compact"
                        FormField { title: "Example Section"; horizontalSizeClass: "compact"; Text { text: "This is a compact preview"; font: Theme.body; color: Theme.textPrimary } }
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitWidth: 520; implicitHeight: 220; radius: 10; clip: true
                color: Theme.windowBackground
                NavigationPreview {
                    anchors.fill: parent
                    sidebarTitle: "Settings"
                    title: "Example"
                    FormSection {
                        width: parent.width
                        title: "Example Section"
                        FormField { title: "Text"; labelWidth: 60; Text { text: "This is a regular preview"; font: Theme.body; color: Theme.textPrimary } }
                    }
                }
                Rectangle { anchors.fill: parent; radius: 10; color: "transparent"; border.width: 1; border.color: Theme.controlBorderColor }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: form.implicitHeight + 40
            radius: 10
            color: Theme.textBackground
            border.width: 1
            border.color: Theme.controlBorderColor
            NewConversationScreen { id: form; x: 20; y: 20; width: 420 }
        }
    }
}
