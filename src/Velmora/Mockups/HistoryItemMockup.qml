import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// A past conversation: the model's icon and its title (under a badge in the
// accent colour when there is one, the title then small and secondary), on
// an outlined capsule of the regular material as wide as its content.
MaterialSurface {
    id: root

    property string title
    property string badge

    material: "regular"
    implicitWidth: row.implicitWidth + 40
    implicitHeight: row.implicitHeight + 16
    width: implicitWidth
    radius: height / 2
    border.width: 1
    border.color: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.1)

    RowLayout {
        id: row
        x: 15
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        ModelIconView { model: "claude-sonnet-4-5"; Layout.preferredWidth: 20; Layout.preferredHeight: 20 }
        ColumnLayout {
            spacing: 2
            Text {
                objectName: "badge"
                visible: root.badge.length > 0
                text: root.badge
                textFormat: Text.PlainText
                font: Theme.footnote
                color: Theme.accentColor
            }
            Text {
                objectName: "title"
                text: root.title
                textFormat: Text.PlainText
                font: root.badge.length > 0 ? Theme.footnote : Theme.body
                color: root.badge.length > 0 ? Theme.textSecondary : Theme.textPrimary
                maximumLineCount: 1
            }
        }
    }
}
