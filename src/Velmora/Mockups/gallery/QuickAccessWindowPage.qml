import QtQuick
import Velmora.Theme
import Velmora.Mockups

// The quick-access window study with an empty prompt.
Rectangle {
    implicitWidth: window.implicitWidth
    implicitHeight: window.implicitHeight
    color: Theme.primaryBackground
    QuickAccessMockup { id: window; width: implicitWidth; height: implicitHeight }
}
