import QtQuick
import Velmora.Theme
import Velmora.LocalModels

// Asks to delete a downloaded model.
LocalModelSymbolButton {
    property string modelName
    signal remove()

    objectName: "deleteButton"
    symbol: "multiply.circle.fill"
    tint: Theme.destructive
    inset: 4
    accessibilityLabel: qsTr("Delete %1").arg(modelName)
    onClicked: remove()
}
