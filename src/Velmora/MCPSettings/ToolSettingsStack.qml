import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets
import Velmora.Components
import Velmora.ProviderSettings
import Velmora.MCPSettings

// A compact page for the stored MCP servers on a navigation stack of its
// own: each server a row that opens the editor (a dot while it is on), adding
// by hand or from the clipboard (the list shows the new rows), and the setup
// help. Coming on screen reloads the tool providers.
Item {
    id: root

    TrackScreen { name: "MacToolSettingsStack" } // stored/external: the analytics screen name, kept

    property MCPSettingsViewModel viewModel: null

    implicitWidth: 480
    implicitHeight: 560

    Component.onCompleted: {
        if (!viewModel)
            viewModel = ownModel.createObject(root)
        stack.push(listPage, {}, StackView.Immediate)
        viewModel.reloadTools()
    }
    Component { id: ownModel; MCPSettingsViewModel {} }

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    ProviderNavigationStack {
        id: stack
        anchors.fill: parent
    }

    Component { id: editorPage; MCPServerSettingsScreen {} }

    component AddButton: AbstractButton {
        id: add
        property string symbol
        Layout.fillWidth: true
        implicitHeight: 20 + Math.max(20, label.implicitHeight)
        hoverEnabled: true
        Accessible.name: text
        background: Rectangle {
            radius: 6
            color: Qt.alpha(Theme.accentColor, add.down ? 0.2 : add.hovered ? 0.14 : 0.1)
        }
        contentItem: RowLayout {
            spacing: 0
            Item {
                Layout.leftMargin: 12
                Layout.preferredWidth: 20
                implicitHeight: 16
                SymbolImage {
                    anchors.centerIn: parent
                    name: add.symbol
                    size: 14
                    color: Theme.accentColor
                }
            }
            Text {
                id: label
                Layout.leftMargin: 6
                Layout.fillWidth: true
                text: add.text
                textFormat: Text.PlainText
                font: Theme.body
                color: Theme.textPrimary
                elide: Text.ElideRight
            }
        }
    }

    Component {
        id: listPage
        Item {
            id: page
            property string navigationTitle: qsTr("MCP Tools")
            StackView.onActivated: root.viewModel.reloadTools()

            Flickable {
                id: flick
                anchors.fill: parent
                contentWidth: width
                contentHeight: column.implicitHeight + 40
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                ColumnLayout {
                    id: column
                    x: 20
                    y: 20
                    width: flick.width - 40
                    spacing: 16

                    ColumnLayout {
                        visible: root.viewModel.servers.count > 0
                        Layout.fillWidth: true
                        spacing: 8
                        Text {
                            Layout.leftMargin: 12
                            text: qsTr("MCP Servers")
                            font: Theme.headline
                            color: Theme.textSecondary
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Repeater {
                                model: root.viewModel.servers
                                AbstractButton {
                                    id: serverButton
                                    required property int index
                                    required property string name
                                    required property bool isEnabled
                                    objectName: "stackRow:" + name
                                    Layout.fillWidth: true
                                    implicitHeight: 12 + Math.max(22, rowName.implicitHeight)
                                    hoverEnabled: true
                                    Accessible.name: name
                                    onClicked: stack.push(editorPage, { editor: root.viewModel.editorForRow(index) })
                                    background: Rectangle {
                                        radius: 6
                                        color: Qt.alpha(Theme.textPrimary, serverButton.hovered ? 0.08 : 0.05)
                                    }
                                    contentItem: RowLayout {
                                        spacing: 8
                                        Text {
                                            id: rowName
                                            Layout.leftMargin: 12
                                            Layout.fillWidth: true
                                            text: serverButton.name
                                            textFormat: Text.PlainText
                                            font: Theme.body
                                            color: Theme.textPrimary
                                            elide: Text.ElideRight
                                        }
                                        Rectangle {
                                            objectName: "enabledDot"
                                            visible: serverButton.isEnabled
                                            implicitWidth: 6
                                            implicitHeight: 6
                                            radius: 3
                                            color: Theme.success
                                        }
                                        SymbolImage {
                                            Layout.rightMargin: 12
                                            name: "chevron.right"
                                            size: 11
                                            color: Theme.textSecondary
                                        }
                                    }
                                    // A mouse area, not a handler: a handler in a button makes the button
                                    // take every mouse button, so a right-click pressed the row too (its
                                    // click was cancelled only as the focus moved to the menu).
                                    MouseArea {
                                        anchors.fill: parent
                                        acceptedButtons: Qt.RightButton
                                        onClicked: rowMenu.popup()
                                    }
                                    KitMenu {
                                        id: rowMenu
                                        Action {
                                            text: qsTr("Delete")
                                            icon.name: "trash"
                                            property bool destructive: true
                                            onTriggered: root.viewModel.deleteRow(serverButton.index)
                                        }
                                    }
                                }
                            }
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        Text {
                            Layout.leftMargin: 12
                            text: qsTr("Add Server")
                            font: Theme.headline
                            color: Theme.textSecondary
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            AddButton {
                                objectName: "addManuallyButton"
                                symbol: "plus"
                                text: qsTr("Add Manually")
                                onClicked: root.viewModel.addManual(false)
                            }
                            AddButton {
                                objectName: "parseClipboardButton"
                                symbol: "clipboard"
                                text: qsTr("Parse config from clipboard")
                                onClicked: root.viewModel.importFromClipboard(false)
                            }
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        Item { Layout.fillWidth: true }
                        AbstractButton {
                            id: helpButton
                            objectName: "stackHelpButton"
                            implicitWidth: helpRow.implicitWidth
                            implicitHeight: 24
                            Accessible.name: qsTr("Help")
                            onClicked: root.viewModel.showHelp = true
                            contentItem: RowLayout {
                                id: helpRow
                                spacing: 4
                                SymbolImage {
                                    name: "questionmark.circle"
                                    size: 14
                                    color: Theme.accentColor
                                }
                                Text {
                                    text: qsTr("Help")
                                    font: Theme.body
                                    color: Theme.accentColor
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    AlertDialog {
        title: root.viewModel ? root.viewModel.errorMessage : ""
        shown: root.viewModel ? root.viewModel.showErrorAlert : false
        onClosed: root.viewModel.showErrorAlert = false
    }

    MCPImportConfirmation { viewModel: root.viewModel }

    MCPStepsSheet {
        shown: root.viewModel ? root.viewModel.showHelp : false
        onClosed: root.viewModel.showHelp = false
    }
}
