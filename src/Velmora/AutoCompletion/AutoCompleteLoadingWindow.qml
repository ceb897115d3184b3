import QtQuick
import QtQuick.Window
import Velmora.Theme
import Velmora.Components

// The small window at the caret while an answer streams into another
// application: it never takes the focus, so typing and the answer stay there.
Window {
    id: loadingWindow

    signal stopRequested()

    flags: Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    color: Theme.windowBackground
    width: view.implicitWidth
    height: view.implicitHeight

    AutoCompleteLoadingView {
        id: view
        objectName: "loadingView"
        anchors.fill: parent
        onStopRequested: loadingWindow.stopRequested()
    }
}
