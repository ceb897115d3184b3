import QtQuick
import Velmora.Sheets
import Velmora.MCPSettings

// Asks before a configuration on the clipboard adds more servers than a
// handful; closing it in any way adds none.
AlertDialog {
    id: root

    required property MCPSettingsViewModel viewModel
    readonly property int count: viewModel ? viewModel.pendingImportCount : 0

    objectName: "importConfirmation"
    title: qsTr("Add %1 MCP servers?").arg(count)
    message: qsTr("The configuration on the clipboard lists %1 servers. Each becomes a server of its own, switched off until you turn it on.").arg(count)
    shown: count > 0
    buttons: [{ text: qsTr("Cancel"), role: "cancel", action: () => root.viewModel.cancelImport() },
              { text: qsTr("Add %1 Servers").arg(root.count), role: "default", action: () => root.viewModel.confirmImport() }]
    onClosed: if (root.viewModel && root.viewModel.pendingImportCount > 0) root.viewModel.cancelImport()
}
