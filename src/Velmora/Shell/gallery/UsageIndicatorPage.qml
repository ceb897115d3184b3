import QtQuick
import Velmora.Theme
import Velmora.Shell

// The sidebar's usage indicator at the shares of a cloud quota it shows: at
// its size in the sidebar, and four times as large below.
Rectangle {
    implicitWidth: 24 + 4 * 100 + 3 * 24 + 24
    implicitHeight: 24 + 20 + 16 + 80 + 8 + 16 + 24
    color: Theme.windowBackground

    Row {
        x: 24
        y: 24
        spacing: 24
        Repeater {
            model: [0, 0.25, 0.6, 1]
            Column {
                required property real modelData
                width: 100
                spacing: 8
                ArcProgress {
                    anchors.horizontalCenter: parent.horizontalCenter
                    progress: parent.modelData
                    color: Theme.textTertiary
                }
                ArcProgress {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 80
                    height: 80
                    progress: parent.modelData
                    color: Theme.textTertiary
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Math.round(parent.modelData * 100) + " %"
                    textFormat: Text.PlainText
                    font: Theme.caption
                    color: Theme.textSecondary
                }
            }
        }
    }
}
