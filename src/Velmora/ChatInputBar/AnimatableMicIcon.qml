import QtQuick
import Velmora.Theme

// The recording face's stop square: red, pulsing between full and 0.4
// opacity every 0.8 seconds while it is shown.
SymbolImage {
    id: root

    name: "stop.fill"
    size: 14
    color: "#ff3b30"

    SequentialAnimation on opacity {
        running: root.visible
        loops: Animation.Infinite
        NumberAnimation { from: 1.0; to: 0.4; duration: 800; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 0.4; to: 1.0; duration: 800; easing.type: Easing.InOutQuad }
        onRunningChanged: if (!running) root.opacity = 1.0
    }
}
