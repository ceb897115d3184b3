import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets
import Velmora.Components
import Velmora.ProviderSettings
import Velmora.MCPSettings

// One tool provider: its description and the tools it offers, asked of the
// provider each time the page is shown and on refresh.
Item {
    id: page

    required property ProviderDetailModel detail

    property string navigationTitle: detail.name
    property Component navigationAction: refreshAction

    TrackScreen { name: "ProviderDetailScreen" }

    Component.onCompleted: detail.loadTools()

    Component {
        id: refreshAction
        PlainIconButton {
            objectName: "refreshButton"
            implicitWidth: 32
            implicitHeight: 32
            symbol: "arrow.clockwise"
            symbolSize: 15
            accessibilityLabel: qsTr("Refresh")
            enabled: !page.detail.loading
            onClicked: page.detail.loadTools()
        }
    }

    Flickable {
        id: flick
        objectName: "detailForm"
        anchors.fill: parent
        contentWidth: width
        contentHeight: form.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            width: Math.min(flick.width - 48, 600)
            x: (flick.width - width) / 2
            y: 20
            spacing: 20

            RowLayout {
                objectName: "loadingRow"
                visible: page.detail.loading
                Layout.alignment: Qt.AlignHCenter
                spacing: 8
                StrokeProgress {
                    implicitWidth: 16
                    implicitHeight: 16
                    strokeWidth: 2
                    padding: 0
                }
                Text {
                    text: qsTr("Loading ...")
                    font: Theme.body
                    color: Theme.textSecondary
                }
            }

            FormSection {
                objectName: "descriptionSection"
                visible: page.detail.descriptions.length > 0
                Layout.fillWidth: true
                title: qsTr("Description")
                SectionRow {
                    Text {
                        text: page.detail.descriptions
                        textFormat: Text.PlainText
                        font: Theme.body
                        color: Theme.textPrimary
                        wrapMode: Text.Wrap
                    }
                }
            }

            FormSection {
                objectName: "toolsSection"
                Layout.fillWidth: true
                title: qsTr("MCP")
                Repeater {
                    model: page.detail.tools
                    SectionRow {
                        required property var modelData
                        ToolDefinitionItemView {
                            objectName: "tool:" + modelData.name
                            name: modelData.name
                            description: modelData.description
                        }
                    }
                }
                SectionRow {
                    visible: page.detail.tools.length === 0 && !page.detail.loading
                    Text {
                        text: qsTr("No tools")
                        font: Theme.body
                        color: Theme.textTertiary
                    }
                }
            }
        }
    }

    AlertDialog {
        objectName: "detailAlert"
        title: page.detail.errorMessage
        shown: page.detail.showAlert
        onClosed: page.detail.showAlert = false
    }
}
