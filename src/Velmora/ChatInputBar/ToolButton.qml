import QtQuick
import Velmora.Sheets
import Velmora.ChatInputBar

// The tool control: a "MCP" capsule, filled while any tool provider is chosen,
// whose menu lists the providers by group as checkable rows, the unreadable
// MCP servers, and help.
BottomBarButton {
    id: root

    required property ToolButtonModel model
    objectName: "toolButton"
    symbol: "hammer"
    text: qsTr("MCP")
    filled: model.hasSelection
    dimsWhenPressed: false
    // The tool control keeps its title when the bar is narrow.
    iconOnly: false
    onClicked: openMenu()

    function openMenu() {
        toolMenu.active = true
        toolMenu.item.popup(root, 0, root.height + 4)
    }

    // The menu, its alert and its help are made when first wanted: a bar
    // comes with every chat, and most chats open none of them.
    OnDemand {
        id: toolMenu
        Component.onCompleted: setSource("ToolMenu.qml", { tools: root.model })
        onLoaded: item.tools = Qt.binding(() => root.model)
    }

    AlertOnDemand {
        alertName: "toolAlert"
        title: root.model.errorMessage
        shown: root.model.showAlert
        onClosed: root.model.showAlert = false
    }

    // By URL, not by type: the sheet and the screens it stacks would be
    // compiled with every bar, before the window's first frame.
    OnDemand {
        id: helpSheet
        wanted: root.model.showHelp
        source: "qrc:/qt/qml/Velmora/MCPSettings/MCPListSheet.qml"
        onLoaded: {
            item.objectName = "toolHelpSheet"
            item.makeProviders = () => root.model.helpProviders()
            item.shown = Qt.binding(() => root.model.showHelp)
            item.closed.connect(() => { root.model.showHelp = false })
        }
    }
}
