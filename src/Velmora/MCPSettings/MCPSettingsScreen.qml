import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets
import Velmora.Components
import Velmora.ProviderSettings
import Velmora.MCPSettings

// The MCP page of the settings window: the stored servers at the root of a
// navigation stack of its own, the server editor and the tool provider
// screens pushed on it. Made without arguments it works on the
// application's store.
Item {
    id: root

    TrackScreen { name: "MCPSettingsScreen" }

    property MCPSettingsViewModel viewModel: null

    implicitWidth: 540
    implicitHeight: 600

    Component.onCompleted: {
        if (!viewModel)
            viewModel = ownModel.createObject(root)
        stack.push(listPage, {}, StackView.Immediate)
    }

    Component {
        id: ownModel
        MCPSettingsViewModel {}
    }

    // Closing the settings window leaves the editor: its server is saved then.
    Connections {
        target: root.Window.window
        function onVisibleChanged() {
            if (root.Window.window && !root.Window.window.visible && stack.depth > 1)
                stack.reset(listPage, {})
        }
    }

    Connections {
        target: root.viewModel
        function onEditorRequested(editor) { root.openEditor(editor) }
    }

    function openEditor(editor) {
        if (editor)
            stack.push(editorPage, { editor: editor })
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    ProviderNavigationStack {
        id: stack
        objectName: "mcpNavigation"
        anchors.fill: parent
    }

    Component {
        id: listPage
        MCPServerListPage {
            viewModel: root.viewModel
            onOpenEditor: editor => root.openEditor(editor)
            onOpenToolProviders: stack.push(providersPage, { providers: providersModel.createObject(null) })
        }
    }
    Component { id: editorPage; MCPServerSettingsScreen {} }
    Component { id: providersPage; MCPListScreen {} }
    Component { id: providersModel; ToolProvidersModel {} }

    // Made when first wanted: most visits of the page open neither.
    OnDemand {
        wanted: root.viewModel ? root.viewModel.showErrorAlert : false
        sourceComponent: AlertDialog {
            objectName: "serversAlert"
            title: root.viewModel.errorMessage
            shown: root.viewModel.showErrorAlert
            onClosed: root.viewModel.showErrorAlert = false
        }
    }
    OnDemand {
        wanted: root.viewModel ? root.viewModel.pendingImportCount > 0 : false
        sourceComponent: MCPImportConfirmation { viewModel: root.viewModel }
    }
    OnDemand {
        wanted: root.viewModel ? root.viewModel.showHelp : false
        sourceComponent: MCPStepsSheet {
            shown: root.viewModel.showHelp
            onClosed: root.viewModel.showHelp = false
        }
    }
}
