import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Tour

// The maker's other applications, one row each (icon, name, one line about
// it) linking to its page; the list comes from the application's resources.
ColumnLayout {
    id: root

    readonly property alias entries: applications.entries

    spacing: 6

    MoreApplications { id: applications }

    Repeater {
        model: applications.entries
        AbstractButtonRow {}
    }

    component AbstractButtonRow: MouseArea {
        required property var modelData
        Layout.fillWidth: true
        implicitHeight: row.implicitHeight + 8
        cursorShape: Qt.PointingHandCursor
        onClicked: Qt.openUrlExternally(modelData.url)
        MaterialSurface { anchors.fill: parent; material: "ultraThin"; radius: 5 }
        RowLayout {
            id: row
            x: 4
            y: 4
            width: parent.width - 8
            spacing: 15
            Image {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                source: modelData.icon
                sourceSize: Qt.size(40, 40)
                fillMode: Image.PreserveAspectFit
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text { textFormat: Text.PlainText; text: modelData.name; font: Theme.subheadline; color: Theme.textPrimary }
                Text {
                    Layout.fillWidth: true
                    text: modelData.summary
                    textFormat: Text.PlainText
                    font: Theme.caption2
                    color: Theme.textSecondary
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
}
