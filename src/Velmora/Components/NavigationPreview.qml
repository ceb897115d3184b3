import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// Shows a settings-style screen in the navigation layout it has in a window:
// compact, the screen alone under its title; otherwise a sidebar showing
// `sidebarTitle` as written beside the screen.
Item {
    id: root

    property string sidebarTitle: "Preview"
    property string title
    property string horizontalSizeClass: ""
    readonly property bool compact: horizontalSizeClass === "compact"
    default property alias content: detail.data

    implicitWidth: compact ? 360 : 640
    implicitHeight: 360

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "sidebar"
            visible: !root.compact
            Layout.fillHeight: true
            Layout.preferredWidth: 180
            color: Theme.secondaryBackground
            Text {
                x: 16
                y: 16
                text: root.sidebarTitle
                font: Theme.body
                color: Theme.textPrimary
                textFormat: Text.PlainText
            }
        }
        Rectangle { visible: !root.compact; Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.separator }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            Text {
                Layout.margins: 16
                text: root.title
                textFormat: Text.PlainText
                font: Theme.title3
                color: Theme.textPrimary
            }
            Item {
                id: detail
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
            }
        }
    }
}
