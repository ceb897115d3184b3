import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.ProviderSettings
import Velmora.Components
import Velmora.Sheets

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
            onOpenTeam: teamId => root.openTeam(teamId)
            onAddTeam: addTeamSheet.open()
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

    // A team's dashboard; left, the team goes and so does its page.
    function openTeam(teamId) {
        const page = stack.push(ScreenDirectory.url("TeamScreen"), { teamId: teamId })
        if (page && page.closed)
            page.closed.connect(() => stack.pop())
    }

    Component { id: keyBasedPage; KeyBasedSettingsScreen {} }
    Component { id: compatiblePage; CompatibleSettingsScreen {} }
    Component { id: emptyPage; Item { property string navigationTitle: "" } }

    // Setting up a team server: the sheet closes once the team is stored,
    // and the new team's dashboard opens.
    Popup {
        id: addTeamSheet
        objectName: "addTeamSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        padding: 0
        width: Math.min(560, parent ? parent.width - 40 : 560)
        height: Math.min(680, parent ? parent.height - 40 : 680)
        closePolicy: Popup.CloseOnEscape
        Overlay.modal: Rectangle { color: Theme.dark ? "#80000000" : "#33000000" }
        SheetFocus { popup: addTeamSheet; name: qsTr("Velmora for Team") }
        background: Rectangle {
            radius: 14
            color: Theme.primaryBackground
            border.width: 1
            border.color: Theme.controlBorderColor
        }
        contentItem: Loader {
            clip: true
            active: addTeamSheet.visible
            source: ScreenDirectory.url("TeamStackScreen")
        }
        Connections {
            target: addTeamSheet.contentItem.item
            ignoreUnknownSignals: true
            function onCloseRequested() { addTeamSheet.close() }
            function onSucceeded(teamId) {
                addTeamSheet.close()
                root.openTeam(teamId)
            }
        }
    }
}
