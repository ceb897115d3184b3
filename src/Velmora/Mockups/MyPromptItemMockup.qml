import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// A prompt entry: its symbol in the accent colour and its title (under a small
// badge when there is one, the title then smaller), on one line, on an
// outlined capsule of the regular material that takes the row's share of
// the width.
MaterialSurface {
    id: root

    property string symbol
    property string title
    property string badge

    material: "regular"
    Layout.fillWidth: true
    Layout.preferredWidth: 1
    implicitWidth: row.implicitWidth + 30
    implicitHeight: row.implicitHeight + 16
    radius: height / 2
    border.width: 1
    border.color: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.1)

    RowLayout {
        id: row
        x: 15
        width: parent.width - 30
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Item {
            implicitWidth: 30
            implicitHeight: 20
            SymbolImage { anchors.centerIn: parent; name: root.symbol; size: 16; color: Theme.accentColor }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "badge"
                visible: root.badge.length > 0
                text: root.badge
                textFormat: Text.PlainText
                font: Theme.caption2
                color: Theme.textSecondary
            }
            Text {
                objectName: "title"
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                font: root.badge.length > 0 ? Theme.callout : Theme.body
                color: Theme.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
