import QtQuick
import Velmora.Theme
import Velmora.LocalModels

// Resumes a paused download.
LocalModelSymbolButton {
    property string modelName
    property string taskId
    signal resume()

    objectName: "resumeButton"
    symbol: "play.circle.fill"
    tint: Theme.success
    accessibilityLabel: qsTr("Resume")
    toolTipText: qsTr("Resume download")
    onClicked: resume()
}
