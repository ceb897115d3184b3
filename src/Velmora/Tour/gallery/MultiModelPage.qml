import QtQuick
import Velmora.Theme
import Velmora.Tour

// Page 1 of the tour alone: the sliding model names.
Rectangle {
    implicitWidth: 760
    implicitHeight: 420
    color: Theme.primaryBackground
    clip: true
    MultiModelIntroView { width: parent.width }
}
