import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components
import Velmora.ChatScreen

// The provider-and-model picker as a menu: one submenu per provider (or the
// models directly when there is only one), a divider between providers,
// families as sections, the vendor cloud's families as submenus; each model
// row leads with the model's icon, and the current choice (and the submenus
// that hold it) carry the checkmark.
KitMenu {
    id: root

    property alias selectedModel: ownPicker.selectedModel
    property alias selectedProviderId: ownPicker.selectedProviderId
    property alias capability: ownPicker.capability
    // The menu's content; a caller with its own rules of what is checked
    // (several models chosen at once) gives its own.
    property ProviderModelMenu picker: ownPicker
    // Said by the menu when it has no model to offer.
    property string emptyText: qsTr("No model to choose")

    signal picked(string providerId, string model)

    ProviderModelMenu { id: ownPicker }
    Connections {
        target: root.picker
        function onSelected(providerId, model) { root.picked(providerId, model) }
    }

    // The menu is filled when it opens, from the lists as they are then.
    onAboutToShow: fill()

    function addRows(menu, providerId, rows) {
        for (const row of rows) {
            const item = rowItem.createObject(null, { text: row.label, checked: row.checked,
                                                      providerId: providerId, model: row.model })
            menu.addItem(item)
        }
    }

    function addProvider(menu, provider) {
        let first = true
        for (const group of provider.groups) {
            if (group.nested) {
                const sub = subMenu.createObject(menu, { title: group.title, marked: group.checked })
                addRows(sub, provider.id, group.rows)
                menu.addMenu(sub)
            } else {
                if (!first)
                    menu.addItem(separator.createObject(null))
                addRows(menu, provider.id, group.rows)
            }
            first = false
        }
    }

    // A submenu belongs to the menu that holds it, so that it outlives that
    // menu's rows (a menu taken down with rows whose submenu had already gone
    // crashed), and goes with its row when the menu is filled again.
    function fill() {
        while (root.count > 0) {
            const item = root.itemAt(0)
            if (item.subMenu)
                root.removeMenu(item.subMenu)
            else
                root.removeItem(item)
        }
        const providers = root.picker.providers
        if (providers.length === 0) {
            root.addItem(emptyItem.createObject(null, { text: root.emptyText }))
            return
        }
        if (providers.length === 1) {
            addProvider(root, providers[0])
            return
        }
        for (let i = 0; i < providers.length; ++i) {
            const provider = providers[i]
            const sub = subMenu.createObject(root, { title: provider.name, marked: provider.checked })
            addProvider(sub, provider)
            root.addMenu(sub)
            if (i < providers.length - 1)
                root.addItem(separator.createObject(null, { objectName: "providerDivider" }))
        }
    }

    Component {
        id: subMenu
        KitMenu {}
    }
    Component {
        id: separator
        KitMenuSeparator {}
    }
    Component {
        id: emptyItem
        KitMenuItem {
            objectName: "noModelItem"
            enabled: false
        }
    }
    Component {
        id: rowItem
        KitMenuItem {
            property string providerId
            property string model
            modelIcon: model
            checkable: true
            onTriggered: root.picker.select(providerId, model)
        }
    }
}
