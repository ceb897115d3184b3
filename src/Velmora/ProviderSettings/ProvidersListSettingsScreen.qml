import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.ProviderSettings
import Velmora.Components

// The providers page of the settings window (and of the app-wide sheet): the
// providers list at the root of a navigation stack of its own, the editors
// pushed on it. Made without arguments it works on the application's store.
Item {
    id: root

    TrackScreen { name: "ProvidersSettingsScreen" }

    property ProvidersListViewModel viewModel: null

    implicitWidth: 540
    implicitHeight: 600

    Component.onCompleted: {
        if (!viewModel)
            viewModel = ownModel.createObject(root)
        stack.push(listPage, { viewModel: root.viewModel })
    }

    Component {
        id: ownModel
        ProvidersListViewModel {}
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    ProviderNavigationStack {
        id: stack
        objectName: "providersNavigation"
        anchors.fill: parent
    }

    Component {
        id: listPage
        ProvidersListPage {
            onOpenEditor: editor => root.openEditor(editor)
            onOpenTeam: row => root.openScreen("TeamScreen", qsTr("Team"))
            onAddTeam: root.openScreen("TeamStackScreen", qsTr("Velmora for Team"))
        }
    }

    function openEditor(editor) {
        if (!editor) {
            stack.push(emptyPage, {})
            return
        }
        if (editor.kind === "keyBased")
            stack.push(keyBasedPage, { keyEditor: editor })
        else
            stack.push(compatiblePage, { endpointEditor: editor })
    }

    // The team servers' screens are not part of this build: their page says so.
    function openScreen(typeName, title) {
        stack.push(teamPlaceholder, { navigationTitle: title })
    }

    Component { id: keyBasedPage; KeyBasedSettingsScreen {} }
    Component { id: compatiblePage; CompatibleSettingsScreen {} }
    Component { id: emptyPage; Item { property string navigationTitle: "" } }
    Component {
        id: teamPlaceholder
        Item {
            property string navigationTitle
            Column {
                anchors.centerIn: parent
                spacing: 10
                SymbolImage {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "network"
                    size: 28
                    color: Theme.textSecondary
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Team servers are not part of this build yet.")
                    font: Theme.body
                    color: Theme.textSecondary
                }
            }
        }
    }
}
