import QtQuick
import Velmora.Theme
import Velmora.LocalModels

// Starts the download of a model.
LocalModelSymbolButton {
    property string modelName
    signal download()

    objectName: "downloadButton"
    symbol: "icloud.and.arrow.down"
    tint: Theme.accentColor
    inset: 4
    accessibilityLabel: qsTr("Download")
    onClicked: download()
}
