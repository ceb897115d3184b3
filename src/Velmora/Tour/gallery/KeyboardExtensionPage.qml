import QtQuick
import Velmora.Theme
import Velmora.Tour

// Page 3 of the tour alone: the sentence typing itself over the mock keyboard.
Rectangle {
    implicitWidth: 760
    implicitHeight: 620
    color: Theme.primaryBackground
    clip: true
    KeyboardExtensionView { width: parent.width; height: parent.height }
}
