import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Translation

// The models that translate: one chosen model shows its name, otherwise
// "Model" and how many are chosen. The menu lists the providers' models
// (a provider level only when there are several), marks every provider with
// a chosen model, and a pick adds the model or removes it when chosen.
AbstractButton {
    id: root

    required property TranslationViewModel viewModel

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    Accessible.name: qsTr("Model")
    onClicked: menu.popup(root, 0, root.height + 4)

    contentItem: DropMenuLabel {
        id: label
        Row {
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.viewModel.models.length === 1 ? root.viewModel.models[0].model : qsTr("Model")
                font: Theme.body
                color: Theme.textPrimary
            }
            Rectangle {
                objectName: "modelCount"
                visible: root.viewModel.models.length !== 1
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                radius: 8
                color: Theme.fillTertiary
                Text {
                    anchors.centerIn: parent
                    text: Number(root.viewModel.models.length).toLocaleString(Qt.locale(), "f", 0)
                    font: Theme.font(Theme.callout.pixelSize - 2, Font.DemiBold)
                    color: Theme.textPrimary
                }
            }
        }
    }
    background: Item {}

    TranslationModelSelectionMenu {
        id: picker
        currentModels: root.viewModel.models
        onSelected: (providerId, model) => root.viewModel.toggleModel(providerId, model)
    }

    KitMenu {
        id: menu
        objectName: "modelMenu"
        onAboutToShow: fill(menu, picker.providers)

        function addRows(target, provider) {
            let first = true
            for (const group of provider.groups) {
                if (group.nested) {
                    const sub = subMenu.createObject(null, { title: group.title })
                    for (const row of group.rows)
                        sub.addItem(rowItem.createObject(null, { text: row.label, selected: row.checked,
                                                                 providerId: provider.id, identifier: row.model }))
                    target.addMenu(sub)
                } else {
                    if (!first)
                        target.addItem(separator.createObject(null))
                    for (const row of group.rows)
                        target.addItem(rowItem.createObject(null, { text: row.label, selected: row.checked,
                                                                    providerId: provider.id, identifier: row.model }))
                }
                first = false
            }
        }
        function fill(target, providers) {
            while (target.count > 0)
                target.takeItem(0).destroy()
            if (providers.length === 1) {
                addRows(target, providers[0])
                return
            }
            for (const provider of providers) {
                const sub = subMenu.createObject(null, { title: provider.name, marked: provider.checked })
                addRows(sub, provider)
                target.addMenu(sub)
            }
        }
    }
    Component {
        id: subMenu
        KitMenu {}
    }
    Component {
        id: separator
        MenuSeparator {}
    }
    Component {
        id: rowItem
        TranslationMenuRow {
            onTriggered: picker.select(providerId, identifier)
        }
    }
}
