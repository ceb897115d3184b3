import QtQuick
import Velmora.LocalModels

// Pauses a running download.
LocalModelSymbolButton {
    property string modelName
    property string taskId
    signal pause()

    objectName: "pauseButton"
    symbol: "pause.circle.fill"
    tint: "#f5a623"
    accessibilityLabel: qsTr("Pause")
    toolTipText: qsTr("Pause download")
    onClicked: pause()
}
