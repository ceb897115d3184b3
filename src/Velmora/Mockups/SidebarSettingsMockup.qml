import QtQuick
import QtQuick.Controls
import Velmora.Sheets
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// A settings window as a study: a sidebar of pages (none of them selectable;
// "Providers" shown chosen, a second "Cloud" kept at the bottom) and a detail
// form whose "OpenAI" row opens its page and Back returns.
Rectangle {
    id: root

    property bool showingProvider: false

    implicitWidth: 720
    implicitHeight: 480
    color: Theme.windowBackground

    component SidebarRow: Item {
        id: row
        property string title
        property bool chosen: false
        Layout.fillWidth: true
        implicitHeight: line.implicitHeight + 12
        Rectangle {
            anchors.fill: parent
            visible: row.chosen
            radius: height / 2
            color: Theme.accentColor
        }
        RowLayout {
            id: line
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 10
            spacing: 6
            Item {
                implicitWidth: 30
                implicitHeight: 20
                SymbolImage { anchors.centerIn: parent; name: "gear"; size: 15; color: row.chosen ? "#ffffff" : Theme.textPrimary }
            }
            Text { Layout.fillWidth: true; text: row.title; textFormat: Text.PlainText; font: Theme.body; color: row.chosen ? "#ffffff" : Theme.textPrimary }
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // The sidebar.
        MaterialSurface {
            material: "sidebar"
            Layout.preferredWidth: 210
            Layout.fillHeight: true
            ColumnLayout {
                objectName: "sidebar"
                anchors.fill: parent
                anchors.margins: 10
                spacing: 2
                SidebarRow { title: qsTr("General") }
                SidebarRow { title: "Cloud" }
                Rectangle { Layout.fillWidth: true; Layout.topMargin: 4; Layout.bottomMargin: 4; implicitHeight: 1; color: Theme.separator }
                SidebarRow { title: qsTr("Providers"); chosen: true }
                SidebarRow { title: "MCP" }
                Text { Layout.topMargin: 10; Layout.leftMargin: 8; text: qsTr("System"); font: Theme.caption; color: Theme.textTertiary }
                SidebarRow { title: qsTr("Input Extensions") }
                SidebarRow { title: qsTr("Menu Bar") }
                Item { Layout.fillHeight: true }
                SidebarRow { objectName: "bottomCloudRow"; title: "Cloud" }
            }
        }
        Rectangle { Layout.fillHeight: true; implicitWidth: 1; color: Theme.separator }

        // The detail: the form, or the page its row opened.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Item {
                anchors.fill: parent
                visible: !root.showingProvider
                ColumnLayout {
                    x: 24
                    y: 24
                    width: parent.width - 48
                    FormSection {
                        Layout.fillWidth: true
                        title: qsTr("Added")
                        AbstractButton {
                            id: link
                            objectName: "openAILink"
                            Layout.fillWidth: true
                            implicitHeight: 40
                            hoverEnabled: true
                            onClicked: root.showingProvider = true
                            background: Rectangle { radius: 8; color: link.hovered ? Theme.fillQuaternary : "transparent" }
                            contentItem: RowLayout {
                                Text { Layout.leftMargin: 12; Layout.fillWidth: true; text: "OpenAI"; font: Theme.body; color: Theme.textPrimary }
                                SymbolImage { Layout.rightMargin: 12; name: "chevron.right"; size: 11; color: Theme.textTertiary }
                            }
                        }
                    }
                }
            }
            Item {
                anchors.fill: parent
                visible: root.showingProvider
                DialogButton {
                    objectName: "backButton"
                    x: 12
                    y: 12
                    text: qsTr("Back")
                    icon.source: "image://symbol/chevron.left?color=" + String(Theme.textPrimary).substring(1)
                    onClicked: root.showingProvider = false
                }
                Text { anchors.centerIn: parent; text: "OpenAI"; font: Theme.body; color: Theme.textPrimary }
            }
        }
    }
}
