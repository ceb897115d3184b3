import QtQuick
import QtQuick.Window
import Velmora.VoiceInput

// The floating window of a dictation: above other windows, never focused (the
// focused application keeps the keyboard and receives the text), its view at
// the bottom centre of a 360 by 96 frame that only the view's shape fills (a
// failure's alert may need more: the frame then grows upwards).
Window {
    id: window

    property var dictation: null

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    color: "transparent"
    width: Math.max(360, view.implicitWidth)
    height: Math.max(96, view.implicitHeight)
    title: qsTr("Dictation")

    VoiceInputWindowView {
        id: view
        objectName: "windowView"
        dictation: window.dictation
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        width: implicitWidth
        height: implicitHeight
    }
}
