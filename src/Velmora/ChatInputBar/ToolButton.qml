import QtQuick
import Velmora.Sheets
import Velmora.Theme
import Velmora.Components as Kit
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
        sourceComponent: Kit.KitMenu {
            id: menu
            objectName: "toolMenu"

            // The menu's rows, flattened: section headers, then their providers.
            readonly property var rows: {
                const flat = [];
                if (root.model.empty)
                    flat.push({ kind: "empty", title: qsTr("No tools installed") });
                for (const section of root.model.sections) {
                    flat.push({ kind: "header", title: section.title });
                    for (const provider of section.providers)
                        flat.push({ kind: "provider", title: provider.name, id: provider.id, selected: provider.selected });
                }
                return flat;
            }

            Kit.KitMenuSeparator {}
            Kit.KitMenuItem {
                objectName: "toolHelp"
                text: qsTr("Help")
                symbol: "info.circle"
                onTriggered: root.model.showHelp = true
            }

            Instantiator {
                model: menu.rows
                delegate: Kit.KitMenuItem {
                    required property var modelData
                    text: modelData.title
                    header: modelData.kind !== "provider"
                    symbol: modelData.kind === "provider" ? (modelData.selected ? "checkmark" : "circle") : ""
                    symbolColor: modelData.selected ? Theme.accentColor : Theme.textTertiary
                    onTriggered: root.model.toggle(modelData.id)
                }
                onObjectAdded: (index, object) => menu.insertItem(index, object)
                onObjectRemoved: (index, object) => menu.removeItem(object)
            }

            // Listed only while some configured server cannot be used.
            readonly property bool hasUnavailable: root.model.unavailable.length > 0
            property bool unavailableShown: false
            function syncUnavailable() {
                if (hasUnavailable && !unavailableShown)
                    menu.insertMenu(menu.count - 2, menu.unavailableMenu);
                else if (!hasUnavailable && unavailableShown)
                    menu.removeMenu(menu.unavailableMenu);
                unavailableShown = hasUnavailable;
            }
            onHasUnavailableChanged: syncUnavailable()
            Component.onCompleted: syncUnavailable()

            // A property, not a child: a child menu would always be listed.
            readonly property Kit.KitMenu unavailableMenu: Kit.KitMenu {
                objectName: "toolUnavailableMenu"
                title: qsTr("Unavailable MCP")
            }
            Instantiator {
                model: root.model.unavailable
                delegate: Kit.KitMenuItem {
                    required property var modelData
                    text: modelData.name
                    subtitle: modelData.reason
                }
                onObjectAdded: (index, object) => menu.unavailableMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => menu.unavailableMenu.removeItem(object)
            }
        }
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
        }
    }
    Connections {
        target: helpSheet.item
        function onClosed() { root.model.showHelp = false }
    }
}
