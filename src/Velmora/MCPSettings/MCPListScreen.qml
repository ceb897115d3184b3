import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.ProviderSettings
import Velmora.MCPSettings

// The tool providers the models are offered now, as they were when the
// screen was made, with a page on what MCP is. A provider opens its tools.
// On a navigation stack; in a sheet, "Done" closes it.
Item {
    id: page

    required property ToolProvidersModel providers
    // Shows "Done" (in the sheet of the input bar's tool button).
    property bool showsDone: false
    signal done()

    property string navigationTitle: qsTr("MCP")
    property Component navigationAction: showsDone ? doneAction : null

    TrackScreen { name: "ProvidersListScreen" }

    readonly property real columnWidth: Math.min(width - 48, 600)

    Component {
        id: doneAction
        PlainRowButton {
            objectName: "doneButton"
            implicitWidth: 60
            text: qsTr("Done")
            onClicked: page.done()
        }
    }
    Component { id: detailPage; ProviderDetailScreen {} }
    Component { id: helpPage; ProvidersHelpScreen {} }

    function push(component, properties) {
        if (page.StackView.view)
            page.StackView.view.push(component, properties)
    }

    ListView {
        id: list
        objectName: "providersList"
        anchors.fill: parent
        model: page.providers
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        header: Item {
            width: list.width
            height: headerColumn.implicitHeight + 26
            ColumnLayout {
                id: headerColumn
                x: (list.width - page.columnWidth) / 2
                y: 20
                width: page.columnWidth
                spacing: 6
                FormSection {
                    Layout.fillWidth: true
                    ProviderRowItem {
                        objectName: "whatsMcpLink"
                        Layout.fillWidth: true
                        symbol: "info.circle.fill"
                        text: qsTr("What's MCP?")
                        onClicked: page.push(helpPage, {})
                    }
                }
                SectionHeader {
                    Layout.topMargin: 14
                    text: qsTr("All MCP")
                }
            }
        }

        delegate: Item {
            id: row
            required property int index
            required property string name
            required property string descriptions
            width: list.width
            height: button.implicitHeight

            CardSlice {
                x: (list.width - page.columnWidth) / 2
                width: page.columnWidth
                height: parent.height
                first: row.index === 0
                last: row.index === list.count - 1

                AbstractButton {
                    id: button
                    objectName: "providerRow:" + row.name
                    anchors.fill: parent
                    implicitHeight: Math.max(40, item.implicitHeight + 16)
                    hoverEnabled: true
                    Accessible.name: row.name
                    onClicked: page.push(detailPage, { detail: page.providers.detail(row.index) })
                    background: Item {
                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: 3
                            radius: 6
                            color: button.down ? Theme.fillTertiary : button.hovered ? Theme.fillQuaternary : "transparent"
                        }
                        Rectangle {
                            visible: row.index > 0
                            anchors.top: parent.top
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.leftMargin: 12
                            height: 1
                            color: Theme.separator
                        }
                    }
                    contentItem: RowLayout {
                        spacing: 10
                        ProviderItemView {
                            id: item
                            Layout.leftMargin: 12
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignVCenter
                            name: row.name
                            descriptions: row.descriptions
                        }
                        SymbolImage {
                            Layout.rightMargin: 12
                            Layout.alignment: Qt.AlignVCenter
                            name: "chevron.right"
                            size: 12
                            color: Theme.textTertiary
                        }
                    }
                }
            }
        }

        footer: Item { width: list.width; height: 24 }
    }
}
