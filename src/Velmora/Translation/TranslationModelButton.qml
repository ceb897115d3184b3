import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components
import Velmora.ChatScreen
import Velmora.Translation

// The models that translate: one chosen model shows its name, otherwise
// "Model" and how many are chosen. The menu lists the providers' models
// with their icons (a provider level only when there are several), marks
// every provider with a chosen model, and a pick adds the model or removes
// it when chosen.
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
                textFormat: Text.PlainText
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
                    textFormat: Text.PlainText
                    font: Theme.font(Theme.callout.pixelSize - 2, Font.DemiBold)
                    color: Theme.textPrimary
                }
            }
        }
    }
    background: Item {}

    // The chat's picker over the translation choice: every chosen model checked.
    ProviderModelSelectionMenu {
        id: menu
        objectName: "modelMenu"
        picker: TranslationModelSelectionMenu { currentModels: root.viewModel.models }
        onPicked: (providerId, model) => root.viewModel.toggleModel(providerId, model)
    }
}
