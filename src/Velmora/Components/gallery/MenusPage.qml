import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components

// The kit's menu, open: a picker's providers (the chosen one, with a long
// name, carries the checkmark beside its chevron), and a provider's models
// with the chosen one checked, a name too long for any menu, a key sequence
// and a destructive row.
Rectangle {
    implicitWidth: 900
    implicitHeight: 360
    color: Theme.windowBackground

    Item { id: providersAnchor; x: 24; y: 16; width: 1; height: 1 }
    Item { id: modelsAnchor; x: 400; y: 16; width: 1; height: 1 }

    KitMenu {
        id: providers
        objectName: "providersMenu"
        closePolicy: Popup.NoAutoClose
        KitMenu { title: "OpenAI"; }
        KitMenuSeparator {}
        KitMenu {
            objectName: "checkedProvider"
            title: "My Self-Hosted Inference Server"
            marked: true
        }
        KitMenuSeparator {}
        KitMenu { title: "Anthropic" }
    }

    KitMenu {
        id: models
        closePolicy: Popup.NoAutoClose
        KitMenuItem { text: "Section"; header: true }
        KitMenuItem { text: "GPT 4o"; modelIcon: "gpt-4o"; checkable: true }
        KitMenuItem { text: "Claude Sonnet 4 Extended Thinking"; modelIcon: "claude-sonnet-4"; checkable: true; checked: true }
        KitMenuItem {
            text: "A model whose name is far too long for any menu to show it whole, so it ends in an ellipsis"
            checkable: true
        }
        KitMenuSeparator {}
        KitMenuItem { text: "New Chat"; symbol: "square.and.pencil"; shortcutText: "Ctrl+N" }
        KitMenuItem { text: "Delete"; symbol: "trash"; destructive: true }
    }

    Timer {
        interval: 0
        running: true
        onTriggered: {
            providers.popup(providersAnchor, 0, 0)
            models.popup(modelsAnchor, 0, 0)
        }
    }
}
