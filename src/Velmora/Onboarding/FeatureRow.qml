import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Onboarding

// A feature's icon, title and summary on a rounded card.
Rectangle {
    id: root

    required property var feature

    implicitHeight: row.implicitHeight + 24
    implicitWidth: row.implicitWidth + 24
    radius: 12
    color: Theme.secondaryBackground

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 16

        FeatureIcon {
            feature: root.feature
            size: 44
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: root.feature.title
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.body.pixelSize
                font.weight: Font.DemiBold
                color: Theme.textPrimary
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                text: root.feature.summary
                textFormat: Text.PlainText
                font: Theme.subheadline
                color: Theme.textSecondary
                elide: Text.ElideRight
            }
        }
    }
}
