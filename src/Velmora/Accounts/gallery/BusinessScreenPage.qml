import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// Drafts of a team backend overview, kept as previews only: sample keys and
// users of a placeholder server, an Add Backend button that does nothing,
// and a keys page with one line of text.
Rectangle {
    id: page
    implicitWidth: 760
    implicitHeight: 420
    color: Theme.windowBackground

    component NavigationRow: AbstractButton {
        id: row
        property string symbol
        property int count
        implicitHeight: 40
        hoverEnabled: true
        Accessible.name: text
        contentItem: RowLayout {
            spacing: 10
            SymbolImage { Layout.leftMargin: 12; name: row.symbol; size: 16; color: Theme.accentColor }
            Text { textFormat: Text.PlainText; Layout.fillWidth: true; text: row.text; font: Theme.body; color: Theme.textPrimary }
            Badge { text: row.count; preset: "info" }
            SymbolImage { Layout.rightMargin: 12; name: "chevron.right"; size: 12; color: Theme.textTertiary }
        }
        background: Rectangle {
            anchors.fill: parent
            anchors.margins: 3
            radius: 6
            color: row.down ? Theme.fillTertiary : row.hovered ? Theme.fillQuaternary : "transparent"
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24

        // BusinessScreen
        ColumnLayout {
            Layout.preferredWidth: 380
            Layout.maximumWidth: 380
            Layout.alignment: Qt.AlignTop
            spacing: 8
            Text { text: qsTr("Business"); font: Theme.title3; color: Theme.textPrimary }
            Text {
                Layout.topMargin: 8
                Layout.leftMargin: 4
                text: "https://velmora.example.com"
                font: Theme.footnote
                color: Theme.textSecondary
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: rows.implicitHeight
                radius: 8
                color: Theme.primaryBackground
                border.width: 1
                border.color: Theme.controlBorderColor
                ColumnLayout {
                    id: rows
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 0
                    NavigationRow { Layout.fillWidth: true; text: qsTr("Keys"); symbol: "key"; count: 1 }
                    Rectangle { Layout.fillWidth: true; Layout.leftMargin: 40; implicitHeight: 1; color: Theme.separator }
                    NavigationRow { Layout.fillWidth: true; text: qsTr("Users"); symbol: "person"; count: 10 }
                }
            }
            AbstractButton {
                id: addBackend
                Accessible.name: "Add Backend"
                Layout.topMargin: 8
                implicitWidth: addRow.implicitWidth + 20
                implicitHeight: 30
                hoverEnabled: true
                // A draft: it does nothing.
                contentItem: Item {
                    RowLayout {
                        id: addRow
                        anchors.centerIn: parent
                        spacing: 6
                        SymbolImage { name: "plus"; size: 13; color: Theme.accentColor }
                        Text { text: qsTr("Add Backend"); font: Theme.body; color: Theme.accentColor }
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: addBackend.down ? Theme.fillTertiary : addBackend.hovered ? Theme.fillQuaternary : "transparent"
                }
            }
        }

        // BusinessKeysScreen
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 8
            color: Theme.primaryBackground
            border.width: 1
            border.color: Theme.controlBorderColor
            Text {
                anchors.centerIn: parent
                text: qsTr("Hello, World!")
                font: Theme.body
                color: Theme.textPrimary
            }
        }
    }
}
