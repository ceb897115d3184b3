import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.ProviderSettings

// A small fixed catalogue of ready-made MCP servers; shown only here.
Item {
    id: page

    property string navigationTitle: qsTr("MCP Tools")

    TrackScreen { name: "MCPLibraryScreen" }

    ColumnLayout {
        width: Math.min(page.width - 48, 600)
        x: (page.width - width) / 2
        y: 20
        spacing: 6

        SectionHeader { text: qsTr("Available as a Cloud Service") }
        FormSection {
            Layout.fillWidth: true
            Repeater {
                model: [{ title: qsTr("Baidu Maps"), description: qsTr("Baidu Maps’ official MCP server") },
                        { title: "fetch", description: qsTr("Read web pages") }]
                SectionRow {
                    required property var modelData
                    MCPServerItemView {
                        title: modelData.title
                        description: modelData.description
                    }
                }
            }
        }
        SectionHeader {
            objectName: "cloudHeader"
            Layout.topMargin: 14
            text: qsTr("Cloud")
        }
    }
}
