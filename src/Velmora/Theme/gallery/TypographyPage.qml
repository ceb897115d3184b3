import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// The text styles by pixel size, with Latin and CJK samples.
Item {
    implicitWidth: 760
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 10

        Repeater {
            model: [
                ["largeTitle", Theme.largeTitle], ["title", Theme.title], ["title2", Theme.title2],
                ["title3", Theme.title3], ["headline", Theme.headline], ["body", Theme.body],
                ["callout", Theme.callout], ["subheadline", Theme.subheadline], ["footnote", Theme.footnote],
                ["caption", Theme.caption], ["caption2", Theme.caption2], ["monoBody", Theme.monoBody]
            ]
            delegate: RowLayout {
                required property var modelData
                Layout.fillWidth: true
                spacing: 16
                Text {
                    Layout.preferredWidth: 120
                    text: modelData[0] + " · " + modelData[1].pixelSize
                    textFormat: Text.PlainText
                    font: Theme.caption
                    color: Theme.textTertiary
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("The quick brown fox jumps over the lazy dog")
                    font: modelData[1]
                    color: Theme.textPrimary
                    elide: Text.ElideRight
                }
            }
        }
        Text {
            Layout.topMargin: 8
            text: "Secondary text · tertiary · link"
            font: Theme.body
            color: Theme.textSecondary
        }
        Row {
            spacing: 8
            Text { text: "textTertiary"; font: Theme.body; color: Theme.textTertiary }
            Text { text: "textQuaternary"; font: Theme.body; color: Theme.textQuaternary }
            Text { text: "link"; font: Theme.body; color: Theme.link }
        }
        Row {
            spacing: 12
            Layout.topMargin: 8
            Repeater {
                model: [["Purple", purple], ["Hover", hover]]
                delegate: Rectangle {
                    required property var modelData
                    width: 140
                    height: 32
                    radius: 8
                    gradient: modelData[1]
                    Text {
                        anchors.centerIn: parent
                        text: modelData[0]
                        textFormat: Text.PlainText
                        font: Theme.headline
                        color: "white"
                    }
                }
            }
        }
        PurpleGradient { id: purple }
        HoverGradient { id: hover }
    }
}
