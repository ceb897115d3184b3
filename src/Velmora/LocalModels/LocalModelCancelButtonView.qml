import QtQuick
import Velmora.Theme
import Velmora.LocalModels

// Cancels a download; its files are dropped.
LocalModelSymbolButton {
    property string modelName
    property string taskId
    signal cancel()

    objectName: "cancelButton"
    symbol: "xmark.circle.fill"
    tint: Theme.textPrimary
    accessibilityLabel: qsTr("Cancel")
    onClicked: cancel()
}
