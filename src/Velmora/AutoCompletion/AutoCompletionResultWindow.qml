import QtQuick
import QtQuick.Window
import Velmora.Theme
import Velmora.AutoCompletion

// The floating result window: above other windows, moved by its background,
// sized to its content.
Window {
    id: resultWindow

    required property AutoCompletionFloatWindow model

    title: qsTr("Autocompletion")
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: Theme.bubbleBackground
    width: view.implicitWidth
    height: view.implicitHeight

    DragHandler {
        target: null
        onActiveChanged: if (active) resultWindow.startSystemMove()
    }

    AutoCompletionFloatWindowView {
        id: view
        anchors.fill: parent
        window: resultWindow.model
    }
}
