import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ProviderSettings
import Velmora.Components

// The providers tab of the tabbed settings window: the stored providers and
// the vendors for a new one in a sidebar list, the editor of the selected
// entry beside it. Delete in a row's menu removes it at once; saving a new
// provider empties the editor column.
Item {
    id: root

    property ProviderSectionViewModel viewModel: null

    implicitWidth: 700
    implicitHeight: 600

    Component.onCompleted: {
        if (!viewModel)
            viewModel = ownModel.createObject(root)
        showEditor()
    }
    Component {
        id: ownModel
        ProviderSectionViewModel {}
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 210
            color: Theme.windowBackground

            ListView {
                id: stored
                objectName: "sectionProviders"
                anchors.fill: parent
                anchors.margins: 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.viewModel ? root.viewModel.providers : null
                ScrollBar.vertical: ScrollBar {}
                delegate: SidebarRow {
                    required property int index
                    required property var model
                    width: ListView.view.width
                    objectName: "sectionProvider:" + model.name
                    text: model.name
                    symbol: model.symbol
                    selected: root.viewModel.selectionKind === "provider"
                              && root.viewModel.selectedProviderId === model.providerId
                    onClicked: root.viewModel.selectProvider(index)
                    onMenuRequested: rowMenu.popup()
                    KitMenu {
                        id: rowMenu
                        Action {
                            text: qsTr("Delete")
                            onTriggered: root.viewModel.deleteProvider(index)
                        }
                    }
                }
                footer: Column {
                    width: ListView.view.width
                    topPadding: stored.count > 0 ? 12 : 0
                    Text {
                        leftPadding: 8
                        bottomPadding: 4
                        text: qsTr("New Providers")
                        font: Theme.footnote
                        color: Theme.textSecondary
                    }
                    Repeater {
                        model: root.viewModel ? root.viewModel.vendors : null
                        delegate: SidebarRow {
                            required property var model
                            width: parent.width
                            objectName: "sectionVendor:" + model.vendor
                            text: model.vendorName
                            symbol: model.symbol
                            selected: root.viewModel.selectionKind === "newVendor"
                                      && root.viewModel.selectedVendor === model.vendor
                            onClicked: root.viewModel.selectVendor(model.vendor)
                        }
                    }
                }
            }
        }

        Rectangle { Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.separator }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ProviderNavigationStack {
                id: detail
                objectName: "sectionEditor"
                anchors.fill: parent
                visible: root.viewModel && root.viewModel.editor !== null
            }
            Text {
                anchors.centerIn: parent
                visible: !detail.visible
                text: qsTr("Choose a provider")
                font: Theme.body
                color: Theme.textTertiary
            }

            // A new editor page for every selection.
            Connections {
                target: root.viewModel
                function onSelectionChanged() { root.showEditor() }
            }
        }
    }

    function showEditor() {
        const editor = viewModel ? viewModel.editor : null
        if (!editor)
            detail.reset(null)
        else if (editor.kind === "keyBased")
            detail.reset(keyBasedPage, { keyEditor: editor })
        else
            detail.reset(compatiblePage, { endpointEditor: editor })
    }

    Component { id: keyBasedPage; KeyBasedSettingsScreen {} }
    Component { id: compatiblePage; CompatibleSettingsScreen {} }

    component SidebarRow: AbstractButton {
        id: row
        property string symbol
        property bool selected: false
        signal menuRequested()
        implicitHeight: 30
        hoverEnabled: true
        Accessible.name: text
        leftPadding: 8
        rightPadding: 8
        contentItem: RowLayout {
            spacing: 8
            VendorIcon {
                implicitWidth: 18
                implicitHeight: 18
                symbol: row.symbol
                color: Theme.textSecondary
            }
            Text {
                Layout.fillWidth: true
                text: row.text
                textFormat: Text.PlainText
                font: Theme.body
                color: Theme.textPrimary
                elide: Text.ElideRight
            }
        }
        background: Rectangle {
            radius: 6
            color: row.selected ? Qt.alpha(Theme.textPrimary, 0.1)
                 : row.hovered ? Qt.alpha(Theme.textPrimary, 0.05) : "transparent"
        }
        // A mouse area, not a handler: a handler in a button makes the button
        // take every mouse button, so a right-click pressed the row too (its
        // click was cancelled only as the focus moved to the menu).
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: row.menuRequested()
        }
    }
}
