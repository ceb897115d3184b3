import QtQuick
import Velmora.Theme
import Velmora.Tour

// Page 4 of the tour alone: a desktop key asking Velmora for a translation.
Rectangle {
    implicitWidth: 760
    implicitHeight: 640
    color: Theme.primaryBackground
    clip: true
    ShortcutIntroductionView { width: parent.width }
}
