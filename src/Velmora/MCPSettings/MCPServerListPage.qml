import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.ProviderSettings
import Velmora.MCPSettings

// The stored servers, by name from Z to A (a click opens one, its switch
// turns it on or off, the context menu or Delete removes it), then adding a
// server and the tool providers.
Item {
    id: page

    required property MCPSettingsViewModel viewModel
    property string navigationTitle: qsTr("MCP Servers")

    signal openEditor(MCPServerEditor editor)
    signal openToolProviders()

    readonly property real columnWidth: Math.min(width - 48, 600)

    // One context menu for every row, made the first time it is wanted.
    property int menuRow: -1
    function openRowMenu(row) {
        page.menuRow = row
        rowMenu.active = true
        rowMenu.item.popup()
    }
    OnDemand {
        id: rowMenu
        sourceComponent: KitMenu {
            objectName: "serverRowMenu"
            Action {
                text: qsTr("Delete")
                icon.name: "trash"
                property bool destructive: true
                onTriggered: page.viewModel.deleteRow(page.menuRow)
            }
        }
    }

    ListView {
        id: list
        objectName: "serversList"
        anchors.fill: parent
        model: page.viewModel.servers
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        clip: true
        ScrollBar.vertical: ScrollBar {}

        header: Item {
            width: list.width
            height: 20
        }

        delegate: Item {
            id: row
            required property int index
            required property string name
            required property string symbol
            required property string summary
            required property bool isEnabled
            width: list.width
            height: serverRow.implicitHeight

            CardSlice {
                x: (list.width - page.columnWidth) / 2
                width: page.columnWidth
                height: parent.height
                first: row.index === 0
                last: row.index === list.count - 1

                MCPServerRow {
                    id: serverRow
                    objectName: "serverRow:" + row.name
                    anchors.left: parent.left
                    anchors.right: parent.right
                    height: parent.height
                    name: row.name
                    symbol: row.symbol
                    summary: row.summary
                    isEnabled: row.isEnabled
                    showSeparator: row.index > 0
                    onClicked: page.openEditor(page.viewModel.editorForRow(row.index))
                    onSwitched: on => page.viewModel.setEnabled(row.index, on)
                    Keys.onDeletePressed: page.viewModel.deleteRow(row.index)
                    // A mouse area, not a handler: a handler in a button makes the
                    // button take every mouse button, and a right-click then also
                    // clicked it (the menu opened over the server's editor).
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.RightButton
                        onClicked: page.openRowMenu(row.index)
                    }
                }
            }
        }

        footer: Item {
            width: list.width
            height: footerColumn.implicitHeight + 24 + (list.count > 0 ? 20 : 0)

            ColumnLayout {
                id: footerColumn
                x: (list.width - page.columnWidth) / 2
                y: list.count > 0 ? 20 : 0
                width: page.columnWidth
                spacing: 6

                SectionHeader {
                    objectName: "addHeader"
                    text: qsTr("Add")
                }
                FormSection {
                    Layout.fillWidth: true
                    ProviderRowItem {
                        objectName: "manualButton"
                        Layout.fillWidth: true
                        symbol: "plus"
                        text: qsTr("Manual")
                        chevron: false
                        onClicked: page.viewModel.addManual()
                    }
                    ProviderRowItem {
                        objectName: "clipboardButton"
                        Layout.fillWidth: true
                        symbol: "clipboard"
                        text: qsTr("Parse from clipboard")
                        chevron: false
                        showSeparator: true
                        onClicked: page.viewModel.importFromClipboard()
                    }
                    ProviderRowItem {
                        objectName: "helpButton"
                        Layout.fillWidth: true
                        symbol: "questionmark.circle"
                        text: qsTr("Help")
                        chevron: false
                        showSeparator: true
                        onClicked: page.viewModel.showHelp = true
                    }
                }

                SectionHeader {
                    Layout.topMargin: 16
                    text: qsTr("Tools")
                }
                FormSection {
                    Layout.fillWidth: true
                    ProviderRowItem {
                        objectName: "toolProvidersButton"
                        Layout.fillWidth: true
                        symbol: "hammer"
                        text: qsTr("Tool providers")
                        onClicked: page.openToolProviders()
                    }
                }
            }
        }
    }
}
