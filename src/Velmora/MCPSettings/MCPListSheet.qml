import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.ProviderSettings
import Velmora.MCPSettings

// The tool providers in a sheet: the list at the root of its own navigation
// stack, taken from the tool service when the sheet opens. At least 400 and
// ideally 550 high.
Popup {
    id: root

    // Bind this instead of visible: open() and close() would break a binding.
    property bool shown: false
    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    // Makes the list for each opening (a ToolProvidersModel); without it the
    // list is the application's tool service's providers.
    property var makeProviders: null

    objectName: "mcpListSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 48 : 440)
    height: Math.min(550, Math.max(400, parent ? parent.height - 48 : 550))
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    Overlay.modal: Rectangle { color: Theme.dark ? "#80000000" : "#33000000" }

    SheetFocus { popup: root; name: qsTr("MCP") }

    background: Rectangle {
        radius: 12
        color: Theme.windowBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }

    Component { id: defaultProviders; ToolProvidersModel {} }

    onAboutToShow: stack.reset(listPage, { providers: root.makeProviders ? root.makeProviders()
                                                                         : defaultProviders.createObject(null) })
    onClosed: stack.reset(null)

    contentItem: Item {
        // The bar's colour runs into the sheet's rounded top corners.
        Rectangle {
            width: parent.width
            height: 24
            radius: 12
            color: Theme.primaryBackground
            border.width: 1
            border.color: Theme.controlBorderColor
        }
        ProviderNavigationStack {
            id: stack
            anchors.fill: parent
            anchors.topMargin: 12
            anchors.leftMargin: 1
            anchors.rightMargin: 1
            anchors.bottomMargin: 12
            clip: true
        }
    }

    Component {
        id: listPage
        MCPListScreen {
            showsDone: true
            onDone: root.close()
        }
    }
}
