import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Onboarding

// A page about one feature: its icon on a banner of its colours (three fifths
// of the page's height), then its title, summary and description.
Item {
    id: root

    required property var feature
    required property string description

    implicitWidth: 520
    implicitHeight: 600

    Item {
        id: banner
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: root.height * 3 / 5

        GradientTile {
            anchors.fill: parent
            // The sheet's corners.
            radius: 14
            squareBottom: true
            color1: Qt.alpha(root.feature.colors[0], 0.15)
            color2: Qt.alpha(root.feature.colors[1], 0.15)
        }
        FeatureIcon {
            anchors.centerIn: parent
            feature: root.feature
            size: 100
        }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: banner.bottom
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 24
        spacing: 12

        Text {
            Layout.fillWidth: true
            text: root.feature.title
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.title.pixelSize
            font.bold: true
            color: Theme.textPrimary
        }
        Text {
            Layout.fillWidth: true
            text: root.feature.summary
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.headline.pixelSize
            font.weight: Font.Medium
            color: Theme.accentColor
        }
        Text {
            Layout.fillWidth: true
            text: root.description
            textFormat: Text.PlainText
            font: Theme.body
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: Theme.body.pixelSize * 1.25 + 4
        }
    }
}
