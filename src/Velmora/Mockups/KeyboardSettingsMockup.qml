import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.AutoCompletion

// Keyboard settings as a study, 500 by 600: quick translation's shortcut and
// model with sample texts under them, and the quick-access shortcut. Every
// text is fixed.
Rectangle {
    implicitWidth: 500
    implicitHeight: 600
    color: Theme.windowBackground

    component SettingRow: Item {
        id: row
        property string title
        property bool first: false
        default property alias trailing: slot.data
        Layout.fillWidth: true
        implicitHeight: 40
        Rectangle {
            visible: !row.first
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 12
            height: 1
            color: Theme.separator
        }
        Text { textFormat: Text.PlainText; x: 12; anchors.verticalCenter: parent.verticalCenter; text: row.title; font: Theme.body; color: Theme.textPrimary }
        Item {
            id: slot
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
    component Card: Rectangle {
        default property alias rows: card.data
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight
        radius: 8
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
        ColumnLayout { id: card; width: parent.width; spacing: 0 }
    }
    component Header: Text { textFormat: Text.PlainText; Layout.leftMargin: 4; font: Theme.headline; color: Theme.textPrimary }

    ColumnLayout {
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 6

        Header { text: qsTr("Quick Translation") }
        Card {
            SettingRow { first: true; title: qsTr("Shortcut"); ShortcutKeysMockup {} }
            SettingRow { title: qsTr("Model"); Text { text: "MLX/Gemma:3"; font: Theme.body; color: Theme.textSecondary } }
        }
        // The section's footer: sample texts.
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 4
            implicitHeight: footer.implicitHeight + 32
            radius: 15
            color: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.1)
            ColumnLayout {
                id: footer
                x: 16
                y: 16
                spacing: 8
                Text { text: qsTr("Je suis content"); font: Theme.footnote; color: Theme.textSecondary }
                MaterialSurface {
                    material: "bar"
                    implicitWidth: happy.implicitWidth + 20
                    implicitHeight: happy.implicitHeight + 8
                    radius: height / 2
                    Text { id: happy; anchors.centerIn: parent; text: "I'm happy"; font: Theme.footnote; color: Theme.textPrimary }
                }
            }
        }

        Header { text: "Quick Access"; Layout.topMargin: 18 }
        Card {
            SettingRow { first: true; title: qsTr("Shortcut"); ShortcutKeysMockup {} }
        }
        Item { Layout.fillHeight: true }
    }
}
