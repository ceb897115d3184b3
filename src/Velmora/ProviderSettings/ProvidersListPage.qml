import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets
import Velmora.ProviderSettings
import Velmora.Components

// The stored providers (a click opens one, the context menu or Delete removes
// it after asking), a row per vendor to add a provider of, and for users who
// prefer Chinese, the team servers.
Item {
    id: page

    required property ProvidersListViewModel viewModel
    property string navigationTitle: qsTr("Providers")

    // Asks the stack to show an editor page for the editor (or an empty page).
    signal openEditor(ProviderEditor editor)
    // The team of that id (text of its UUID).
    signal openTeam(string teamId)
    signal addTeam()

    function open(editor) { page.openEditor(editor) }

    Component.onCompleted: viewModel.appear()
    StackView.onActivated: viewModel.appear()

    readonly property real columnWidth: Math.min(width - 48, 600)

    // Laid out as it reads, the stored providers above the vendors to add:
    // the Tab order follows (a list's footer came before its rows). The
    // stored providers are few.
    Flickable {
        id: flick
        objectName: "providersScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 44
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: (flick.width - page.columnWidth) / 2
            y: 20
            width: page.columnWidth

            Repeater {
                id: list
                objectName: "providersList"
                model: page.viewModel.providers
                delegate: Item {
                    id: row
                    required property int index
                    required property string name
                    required property string logo
                    required property string symbol
                    required property bool unreadable
                    required property string address
                    width: page.columnWidth
                    height: 40

                    CardSlice {
                        width: page.columnWidth
                        height: parent.height
                        first: row.index === 0
                        last: row.index === list.count - 1

                        ProviderRowItem {
                            objectName: "providerRow:" + row.name
                            anchors.fill: parent
                            // Settings this version cannot read open nothing; the row can still go.
                            text: row.unreadable ? qsTr("%1 (its settings cannot be read)").arg(row.name) : row.name
                            logo: row.logo
                            symbol: row.symbol
                            chevron: !row.unreadable
                            showSeparator: row.index > 0
                            // Read with its address: two providers of one vendor read apart.
                            Accessible.name: row.address.length > 0 ? qsTr("%1, %2").arg(text).arg(row.address) : text
                            // The menu key and Shift+F10 open the row's menu.
                            Keys.onMenuPressed: rowMenu.popup()
                            onClicked: if (!row.unreadable) page.open(page.viewModel.editorForRow(row.index))
                            Keys.onDeletePressed: page.viewModel.requestDelete(row.index)
                            // A mouse area, not a handler: a handler in a button makes the
                            // button take every mouse button, and a right-click then also
                            // clicked it (the menu opened over the provider's page).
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
                                    onTriggered: page.viewModel.requestDelete(row.index)
                                }
                            }
                        }
                    }
                }
            }

            // Room between the stored providers and the vendors.
            Item {
                width: 1
                height: list.count > 0 ? 20 : 0
            }
            ColumnLayout {
                id: footerColumn
                width: page.columnWidth
                spacing: 6

                SectionHeader {
                    objectName: "addProviderHeader"
                    symbol: "plus.app"
                    text: qsTr("Add new provider")
                }
                FormSection {
                    Layout.fillWidth: true
                    Repeater {
                        model: page.viewModel.vendors
                        delegate: ProviderRowItem {
                            required property int index
                            required property var model
                            objectName: "vendorRow:" + model.vendor
                            Layout.fillWidth: true
                            text: model.vendorName
                            logo: model.logo
                            symbol: model.symbol
                            showSeparator: index > 0
                            onClicked: page.open(page.viewModel.editorForVendor(model.vendor))
                        }
                    }
                }

                SectionHeader {
                    visible: page.viewModel.showTeamSection
                    Layout.topMargin: 16
                    text: qsTr("Team")
                }
                FormSection {
                    visible: page.viewModel.showTeamSection
                    Layout.fillWidth: true
                    Repeater {
                        model: page.viewModel.teams
                        delegate: ProviderRowItem {
                            required property int index
                            required property string domain
                            required property string teamId
                            objectName: "teamRow:" + domain
                            Layout.fillWidth: true
                            symbol: "network"
                            text: domain
                            titleFont: Theme.monoFont(Theme.caption.pixelSize, Font.Bold)
                            showSeparator: index > 0
                            onClicked: page.openTeam(teamId)
                        }
                    }
                    ProviderRowItem {
                        objectName: "addTeamButton"
                        visible: page.viewModel.offersTeamSetUp
                        Layout.fillWidth: true
                        symbol: "person.and.background.dotted"
                        text: qsTr("Velmora for Team")
                        chevron: false
                        showSeparator: page.viewModel.teams.count > 0
                        onClicked: page.addTeam()
                    }
                }
            }
        }
    }

    AlertDialog {
        objectName: "deleteConfirmation"
        title: qsTr("Delete Provider")
        message: qsTr("Are you sure you want to delete this provider?")
        shown: page.viewModel.showDeleteConfirmation
        buttons: [{ text: qsTr("Cancel"), role: "cancel", action: () => page.viewModel.cancelDelete() },
                  { text: qsTr("Delete"), role: "destructive", action: () => page.viewModel.confirmDelete() }]
        // Escape answers Cancel.
        onClosed: if (page.viewModel.showDeleteConfirmation) page.viewModel.cancelDelete()
    }

    AlertDialog {
        objectName: "deleteError"
        title: page.viewModel.deleteError
        shown: page.viewModel.deleteError.length > 0
        onClosed: page.viewModel.deleteError = ""
    }
}
