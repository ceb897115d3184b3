import QtQuick
import Velmora.Theme
import Velmora.Components
import Velmora.ChatInputBar

// The tool control's menu: the providers by group as checkable rows, the
// unreadable MCP servers, and help. A file of its own, made the first time
// the menu opens: a bar comes with every chat, and most chats never open it.
KitMenu {
    id: menu
    objectName: "toolMenu"

    required property ToolButtonModel tools

    // The menu's rows, flattened: section headers, then their providers.
    readonly property var rows: {
        const flat = [];
        if (menu.tools.empty)
            flat.push({ kind: "empty", title: qsTr("No tools installed") });
        for (const section of menu.tools.sections) {
            flat.push({ kind: "header", title: section.title });
            for (const provider of section.providers)
                flat.push({ kind: "provider", title: provider.name, id: provider.id, selected: provider.selected });
        }
        return flat;
    }

    KitMenuSeparator {}
    KitMenuItem {
        objectName: "toolHelp"
        text: qsTr("Help")
        symbol: "info.circle"
        onTriggered: menu.tools.showHelp = true
    }

    Instantiator {
        model: menu.rows
        delegate: KitMenuItem {
            required property var modelData
            text: modelData.title
            header: modelData.kind !== "provider"
            symbol: modelData.kind === "provider" ? (modelData.selected ? "checkmark" : "circle") : ""
            symbolColor: modelData.selected ? Theme.accentColor : Theme.textTertiary
            onTriggered: menu.tools.toggle(modelData.id)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }

    // Listed only while some configured server cannot be used.
    readonly property bool hasUnavailable: menu.tools.unavailable.length > 0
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
    readonly property KitMenu unavailableMenu: KitMenu {
        objectName: "toolUnavailableMenu"
        title: qsTr("Unavailable MCP")
    }
    Instantiator {
        model: menu.tools.unavailable
        delegate: KitMenuItem {
            required property var modelData
            text: modelData.name
            subtitle: modelData.reason
        }
        onObjectAdded: (index, object) => menu.unavailableMenu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.unavailableMenu.removeItem(object)
    }
}
